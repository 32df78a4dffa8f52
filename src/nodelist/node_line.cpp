#include "nodelist/node_line.h"

#include "order/address_key.h"
#include "mapline/dial_prefix.h"
#include "mapline/map_line.h"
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

// A host stands for its whole net: everything after the address's first "/"
// is node 0.
Text hostLineOf(TextView prefix, TextView location, const NetParts& parts, bool hub) {
    Text mapLine(prefix);
    appendUpcased(mapLine, location);
    mapLine.append(sliceView(parts.head, 1, find("/", parts.head)));
    mapLine.append("0)H");
    if (hub) mapLine.append('B');
    return mapLine;
}

// Places the line with the key made from the net's start and `node` when the
// line's first "(2" is its address's own, else with the key read off the line.
void insertNodeLine(TextView mapLine, bool opensLine, const NetParts& parts, TextView node,
                    const unsigned char* readableEnd) {
    RunKey runKey;
    if (opensLine && parts.keyed && runKeyOfNode(parts.keyStart, node, runKey, readableEnd)) {
        insertEntry(mapLine, runKey);
        return;
    }
    Text key;
    if (!(opensLine && parts.keyed && addressKeyOfNode(parts.keyStart, node, key, readableEnd))) {
        key = addressKeyOf(mapLine);
    }
    insertEntry(mapLine, key);
}

}  // namespace

void makeNodeLine(TextView line) {
    EntrySplit split = splitEntryLine(line);
    const EntryFields& fields = split.fields;
    const unsigned char* lineEnd = line.data + line.length;
    DialPrefix prefix;
    putNodeDialPrefix(prefix, fields.phone, split.phone, lineEnd);
    const NetParts& parts = partsOfNet();
    bool host = hostPending;
    bool hub = hubPending;
    hostPending = false;
    hubPending = false;
    if (host) {
        Text mapLine = hostLineOf(prefix, fields.location, parts, hub);
        TextView node = "0";
        insertNodeLine(mapLine, addressOpensLine(split, mapLine), parts, node, node.data + node.length);
        return;
    }
    // The tail's length given, not counted on every line.
    TextView tail = hub ? TextView(reinterpret_cast<const unsigned char*>(")B"), 2)
                        : TextView(reinterpret_cast<const unsigned char*>(")"), 1);
    MapLineParts lineParts{prefix, fields.location, parts.head, fields.number, tail, lineEnd};
    MapLineBytes built;
    if (buildMapLine(lineParts, built)) {
        insertNodeLine(built, !split.fieldsHoldOpening, parts, fields.number, lineParts.lineEnd);
        return;
    }
    Text mapLine = plainMapLineOf(lineParts);
    insertNodeLine(mapLine, addressOpensLine(split, mapLine), parts, fields.number, lineParts.lineEnd);
}

}  // namespace nl2veldran
