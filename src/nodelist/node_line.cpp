#include "nodelist/node_line.h"

#include "mapline/address_key.h"
#include "mapline/dial_prefix.h"
#include "mapline/sorted_run.h"
#include "state/run_state.h"
#include "text/byte_words.h"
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
    // The key comes from the address's own parts unless a "(2" may stand
    // before the address (the dial prefix holds only bytes of the phone
    // field and of our own texts) or the line was cut; then from the line.
    Text key(TextView{});
    bool opening = holdsByte(fields.location, '(') || holdsByte(fields.phone, '(');
    bool fromParts = !opening && mapLine.length() < Text::capacity() && addressKeyOfParts(currentNet, node, key);
    if (!fromParts) key = addressKeyOf(mapLine);
    insertEntry(mapLine, key);
}

}  // namespace nl2veldran
