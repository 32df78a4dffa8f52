#include "nodelist/node_line.h"

#include "order/address_key.h"
#include "mapline/dial_prefix.h"
#include "order/sorted_run.h"
#include "state/run_state.h"
#include "text/fields.h"

namespace nl2veldran {

namespace {

// The nodes of one net share the start of their address and of their key:
// both are made once for each net, not once for each node.
struct NetParts {
    ShortText<4> net;
    bool made = false;  // the parts below belong to net
    Text head;          // " (2:" net "/"
    bool keyed = false; // `keyStart` is the net's start of a key
    Text keyStart;
};
NetParts netParts;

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
