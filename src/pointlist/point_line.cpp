#include "pointlist/point_line.h"

#include "order/address_key.h"
#include "mapline/dial_prefix.h"
#include "mapline/map_line.h"
#include "order/sorted_run.h"
#include "state/run_state.h"
#include "text/fields.h"

namespace nl2veldran {

namespace {

// The points of one boss share their address up to the point number, and
// their key: both are made once for each boss, not once for each point.
struct BossParts {
    ShortText<4> net;
    ShortText<4> node;
    bool made = false;  // the parts below belong to net and node
    Text head;          // " (2:" net "/" node "."
    bool keyed = false; // `key` is the key of the address, made from its parts
    Text key;
};
BossParts boss;

const BossParts& partsOfBoss() {
    if (!boss.made || !equals(boss.net, currentNet) || !equals(boss.node, bossNode)) {
        boss.net = currentNet;
        boss.node = bossNode;
        boss.made = true;
        assign(boss.head, " (2:");
        appendAll(boss.head, {currentNet, "/", bossNode, "."});
        boss.keyed = addressKeyOfParts(currentNet, bossNode, boss.key);
    }
    return boss;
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
            insertEntry(built, parts.key);
        } else {
            insertEntry(built, addressKeyOf(built));
        }
        return;
    }
    Text mapLine = plainMapLineOf(lineParts);
    if (parts.keyed && addressOpensLine(split, mapLine)) {
        insertEntry(mapLine, parts.key);
    } else {
        insertEntry(mapLine);
    }
}

}  // namespace nl2veldran
