/*
 * Turns the point entries of one boss into map lines and hands each to insertEntry. makeBossParts
 * must run first: it leaves in the shared bossParts what the boss's points have in common, the
 * head of the address and, where one can be made, the run key. makePointLine then adds the fields
 * of its own line and takes the shared key unless those fields could change where the address is
 * found.
 */
#include "pointlist/point_line.h"

#include <cassert>

#include "order/address_key.h"
#include "mapline/dial_prefix.h"
#include "mapline/map_line.h"
#include "order/sorted_run.h"
#include "state/run_state.h"
#include "text/fields.h"

namespace nl2veldran {

void makeBossParts() {
    // A net's start of a key is made again only when the net changes.
    if (!bossParts.made || !equals(bossParts.net, currentNet)) {
        bossParts.net = currentNet;
        bossParts.netKeyed = keyStartOfNet(currentNet, bossParts.keyStart);
    }
    bossParts.node = bossNode;
    bossParts.made = true;
    // Net 2432 and boss 100 give " (2:2432/100.", left open for the point number.
    assign(bossParts.head, " (2:");
    appendAll(bossParts.head, {currentNet, "/", bossNode, "."});
    TextView node = bossNode;
    Text key;
    bossParts.keyed = bossParts.netKeyed && addressKeyOfNode(bossParts.keyStart, node, key, node.data + node.length);
    // When keyed is false, runKey may still hold an earlier boss's key, so it is read only behind
    // keyed.
    if (bossParts.keyed) bossParts.runKey = runKeyOf(key);
}

void makePointLine(TextView line) {
    EntrySplit split = splitEntryLine(line);
    const EntryFields& fields = split.fields;
    const unsigned char* lineEnd = line.data + line.length;
    DialPrefix prefix;
    putPointDialPrefix(prefix, fields.phone, split.phone, lineEnd);
    const BossParts& parts = bossParts;
    assert(parts.made && equals(parts.net, currentNet) && equals(parts.node, bossNode) && "the parts are the boss's");
    MapLineParts lineParts{prefix, fields.location, parts.head, fields.number, ")P", lineEnd};
    MapLineBytes built;
    // The points of a boss share its key, unless the line hides its address.
    if (buildMapLine(lineParts, built)) {
        if (parts.keyed && !split.fieldsHoldOpening) {
            insertEntry(built, parts.runKey);
        } else {
            // Here the key has to come from the finished line, as the boss's key is missing or may
            // not match it.
            insertEntry(built, addressKeyOf(built));
        }
        return;
    }
    Text mapLine = plainMapLineOf(lineParts);
    if (parts.keyed && addressOpensLine(split, mapLine)) {
        insertEntry(mapLine, parts.runKey);
    } else {
        insertEntry(mapLine);
    }
}

}  // namespace nl2veldran
