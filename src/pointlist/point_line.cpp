#include "pointlist/point_line.h"

#include "mapline/dial_prefix.h"
#include "mapline/sorted_run.h"
#include "state/run_state.h"
#include "text/fields.h"

namespace nl2veldran {

void makePointLine(TextView line) {
    EntryFields fields = entryFieldsOf(line);
    Text mapLine = pointDialPrefix(Text(fields.phone));
    appendUpcased(mapLine, fields.location);
    appendAll(mapLine, {" (2:", currentNet, "/", bossNode, ".", fields.number, ")P"});
    insertEntry(mapLine);
}

}  // namespace nl2veldran
