#include "pointlist/point_line.h"

#include "order/address_key.h"
#include "mapline/dial_prefix.h"
#include "mapline/map_line.h"
#include "order/sorted_run.h"
#include "state/run_state.h"
#include "text/fields.h"

namespace nl2veldran {

namespace {

// The parts of the boss currentNet/bossNode, made anew when the boss has changed.
const BossParts& partsOfBoss() {
    if (!bossParts.made || !equals(bossParts.net, currentNet) || !equals(bossParts.node, bossNode)) {
        bossParts.net = currentNet;
        bossParts.node = bossNode;
        bossParts.made = true;
        assign(bossParts.head, " (2:");
        appendAll(bossParts.head, {currentNet, "/", bossNode, "."});
        bossParts.keyed = addressKeyOfParts(currentNet, bossNode, bossParts.key);
        if (bossParts.keyed) bossParts.runKey = runKeyOf(bossParts.key);
    }
    return bossParts;
}

}  // namespace

void makePointLine(TextView line) {
    EntrySplit split = splitEntryLine(line);
    const EntryFields& fields = split.fields;
    const unsigned char* lineEnd = line.data + line.length;
    DialPrefix prefix;
    putPointDialPrefix(prefix, fields.phone, split.phone, lineEnd);
    const BossParts& parts = partsOfBoss();
    MapLineParts lineParts{prefix, fields.location, parts.head, fields.number, ")P", lineEnd};
    MapLineBytes built;
    // The points of a boss share its key, unless the line hides its address.
    if (buildMapLine(lineParts, built)) {
        if (parts.keyed && !split.fieldsHoldOpening) {
            insertEntry(built, parts.runKey);
        } else {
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
