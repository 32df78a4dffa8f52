#include "nodelist/node_line.h"

#include "mapline/address_key.h"
#include "mapline/dial_prefix.h"
#include "mapline/sorted_run.h"
#include "state/run_state.h"
#include "text/fields.h"

namespace nl2veldran {

namespace {

// " (2:" net "/0)": a host stands for its whole net, so everything after the
// address's first "/" is node 0.
Text hostAddress() {
    Text address = join({" (2:", currentNet, "/"});
    return concat(sliceView(address, 1, find("/", address)), "0)");
}

}  // namespace

void makeNodeLine(const Text& line) {
    EntryFields fields = entryFieldsOf(line);
    Text mapLine = nodeDialPrefix(fields.phone);
    appendUpcased(mapLine, fields.location);
    // Without a '(' before it, the address holds the line's first "(2", and
    // its key can be made from net and node.
    bool addressOpensKey = find("(", mapLine) == 0;
    TextView node = fields.number;
    if (hostPending) {
        mapLine.append(hostAddress());
        node = "0";
    } else {
        appendAll(mapLine, {" (2:", currentNet, "/", node, ")"});
    }
    if (hostPending) mapLine.append('H');
    if (hubPending) mapLine.append('B');
    hostPending = false;
    hubPending = false;
    Text key(TextView{});
    bool whole = mapLine.length() < Text::capacity();
    if (!(addressOpensKey && whole && addressKeyOfParts(currentNet, node, key))) key = addressKeyOf(mapLine);
    insertEntry(mapLine, key);
}

}  // namespace nl2veldran
