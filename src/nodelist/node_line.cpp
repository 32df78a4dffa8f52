#include "nodelist/node_line.h"

#include "mapline/dial_prefix.h"
#include "mapline/sorted_run.h"
#include "state/run_state.h"
#include "text/fields.h"

namespace nl2veldran {

namespace {

// " (2:" net "/" node ")"; a host stands for its whole net: node 0.
Text nodeAddressOf(TextView node) {
    Text address = join({" (2:", currentNet, "/", node, ")"});
    if (hostPending) address = concat(sliceView(address, 1, find("/", address)), "0)");
    return address;
}

}  // namespace

void makeNodeLine(const Text& line) {
    EntryFields fields = entryFieldsOf(line);
    Text mapLine = nodeDialPrefix(Text(fields.phone));
    appendUpcased(mapLine, fields.location);
    mapLine.append(nodeAddressOf(fields.number));
    if (hostPending) mapLine.append('H');
    if (hubPending) mapLine.append('B');
    hostPending = false;
    hubPending = false;
    insertEntry(mapLine);
}

}  // namespace nl2veldran
