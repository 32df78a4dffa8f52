#include "pointlist/point_line.h"

#include "mapline/address_key.h"
#include "mapline/dial_prefix.h"
#include "mapline/sorted_run.h"
#include "state/run_state.h"
#include "text/fields.h"

namespace nl2veldran {

void makePointLine(const Text& line) {
    EntryFields fields = entryFieldsOf(line);
    Text mapLine = pointDialPrefix(fields.phone);
    appendUpcased(mapLine, fields.location);
    appendAll(mapLine, {" (2:", currentNet, "/", bossNode, ".", fields.number, ")P"});
    // The key comes from the address's own parts unless a "(2" may stand
    // before the address or the line was cut; then from the line itself.
    Text key(TextView{});
    bool fromParts = !fields.mayHoldOpening && mapLine.length() < Text::capacity() &&
                     addressKeyOfParts(currentNet, bossNode, key);
    if (!fromParts) key = addressKeyOf(mapLine);
    insertEntry(mapLine, key);
}

}  // namespace nl2veldran
