#include "nodelist/node_line.h"

#include "order/address_key.h"
#include "mapline/dial_prefix.h"
#include "order/sorted_run.h"
#include "state/run_state.h"
#include "text/fields.h"

namespace nl2veldran {

namespace {

// The parts of currentNet, made anew when the net has changed.
const NetParts& partsOfNet() {
    if (!netParts.made || !equals(netParts.net, currentNet)) {
        netParts.net = currentNet;
        netParts.made = true;
        netParts.head = join({" (2:", currentNet, "/"});
        netParts.keyed = keyStartOfNet(currentNet, netParts.keyStart);
    }
    return netParts;
}

}  // namespace

void makeNodeLine(TextView line) {
    EntrySplit split = splitEntryLine(line);
    const EntryFields& fields = split.fields;
    Text mapLine = nodeDialPrefix(fields.phone, split.phone);
    appendUpcased(mapLine, fields.location);
    const NetParts& parts = partsOfNet();
    TextView node = fields.number;
    if (hostPending) {
        // A host stands for its whole net: everything after the address's
        // first "/" is node 0.
        mapLine.append(sliceView(parts.head, 1, find("/", parts.head)));
        mapLine.append("0)H");
        node = "0";
    } else {
        appendAll(mapLine, {parts.head, node, ")"});
    }
    if (hubPending) mapLine.append('B');
    hostPending = false;
    hubPending = false;
    Text key;
    bool fromParts =
        addressOpensLine(split, mapLine) && parts.keyed && addressKeyOfNode(parts.keyStart, node, key);
    if (!fromParts) key = addressKeyOf(mapLine);
    insertEntry(mapLine, key);
}

}  // namespace nl2veldran
