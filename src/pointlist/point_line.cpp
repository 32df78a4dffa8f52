#include "pointlist/point_line.h"

#include "order/address_key.h"
#include "mapline/dial_prefix.h"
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
        bossParts.head = join({" (2:", currentNet, "/", bossNode, "."});
        bossParts.keyed = addressKeyOfParts(currentNet, bossNode, bossParts.key);
    }
    return bossParts;
}

}  // namespace

void makePointLine(TextView line) {
    EntrySplit split = splitEntryLine(line);
    const EntryFields& fields = split.fields;
    Text mapLine = pointDialPrefix(fields.phone, split.phone);
    appendUpcased(mapLine, fields.location);
    const BossParts& parts = partsOfBoss();
    appendAll(mapLine, {parts.head, fields.number, ")P"});
    // The points of a boss share its key, unless the line hides its address.
    if (parts.keyed && addressOpensLine(split, mapLine)) {
        insertEntry(mapLine, parts.key);
    } else {
        insertEntry(mapLine);
    }
}

}  // namespace nl2veldran
