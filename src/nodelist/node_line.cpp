#include "nodelist/node_line.h"

#include "driver/run_state.h"
#include "order/sorted_run.h"
#include "text/fields.h"

Text nodeDialPrefix(const Text& phone) {
    Text t = phone;
    // A country code written without its dash: 4940-... reads as 49-40-...
    if (startsWith(t, "49") && !(t.length() >= 3 && t.cell(3) == '-')) insertAt("-", t, 3);
    if (find("-", t) == 0) return Text(NoDialPrefix);
    // '@' marks the first dash while the second is looked for.
    setCharAt(t, find("-", t), '@');
    if (find("-", t) == 0) {
        // Area code and number only: the country is 49.
        setCharAt(t, find("@", t), '-');
        t = concat("49@", t);
    }
    t = slice(t, 1, find("-", t) - 1);
    t = concat(t, "#");
    int mark = find("@", t);
    if (mark > 0) setCharAt(t, mark, '-');
    return t;
}

void makeNodeLine(const Text& line) {
    Text address = join({" (2:", currentNet, "/", fieldOf(line, 2), ")"});
    // A host stands for its whole net: node 0.
    if (hostPending) address = concat(slice(address, 1, find("/", address)), "0)");
    address = concat(upcased(fieldOf(line, 4)), address);
    Text prefix = nodeDialPrefix(fieldOf(line, 6));
    if (hostPending) address = concat(address, "H");
    if (hubPending) address = concat(address, "B");
    hostPending = false;
    hubPending = false;
    insertEntry(concat(prefix, address));
}
