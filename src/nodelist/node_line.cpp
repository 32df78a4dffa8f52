#include "nodelist/node_line.h"

#include "driver/run_state.h"
#include "order/sorted_run.h"
#include "text/fields.h"

bool hasUndashedCountryCode(const Text& phone) {
    return startsWith(phone, "49") && !(phone.length() >= 3 && phone.cell(3) == '-');
}

Text nodeDialPrefix(Text t) {
    if (hasUndashedCountryCode(t)) insertAt("-", t, 3);
    int firstDash = find("-", t);
    if (firstDash == 0) return Text(NoDialPrefix);
    // '@' marks the first dash while the second is looked for.
    setCharAt(t, firstDash, '@');
    if (find("-", t) == 0) {
        // Area code and number only: the country is 49.
        setCharAt(t, find("@", t), '-');
        t = concat("49@", t);
    }
    t = slice(t, 1, find("-", t) - 1);
    t.append('#');
    int mark = find("@", t);
    if (mark > 0) setCharAt(t, mark, '-');
    return t;
}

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
