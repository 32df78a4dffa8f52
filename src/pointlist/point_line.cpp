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
    // Without a '(' before it, the address holds the line's first "(2", and
    // its key can be made from net and boss.
    bool addressOpensKey = find("(", mapLine) == 0;
    appendAll(mapLine, {" (2:", currentNet, "/", bossNode, ".", fields.number, ")P"});
    Text key(TextView{});
    bool whole = mapLine.length() < Text::capacity();
    if (!(addressOpensKey && whole && addressKeyOfParts(currentNet, bossNode, key))) key = addressKeyOf(mapLine);
    insertEntry(mapLine, key);
}

}  // namespace nl2veldran
