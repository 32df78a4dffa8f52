#include "pointlist/point_line.h"

#include "driver/run_state.h"
#include "nodelist/node_line.h"
#include "order/sorted_run.h"
#include "text/fields.h"

Text pointDialPrefix(Text t) {
    if (find("-", t) == 0) return Text(NoDialPrefix);
    if (hasUndashedCountryCode(t)) insertAt("-", t, 3);
    setCharAt(t, find("-", t), '@');
    if (find("-", t) == 0) {
        if (!startsWith(t, "49")) {
            setCharAt(t, find("@", t), '-');
            t = concat("49@", t);
        } else if (t.length() <= 9) {
            // 49-... with too few digits to hold an area code.
            return Text(NoDialPrefix);
        } else {
            // 49-... without a second dash: keep four digits of area code.
            setCharAt(t, 8, '-');
        }
    }
    t = slice(t, 1, find("-", t) - 1);
    t.append('#');
    if (t.length() >= 3) setCharAt(t, 3, '-');
    // The trunk prefix 0 of an area code is not dialled from abroad.
    if (t.length() >= 4 && t.cell(4) == '0') deleteAt(t, 4, 1);
    return t;
}

void makePointLine(const Text& line) {
    EntryFields fields = entryFieldsOf(line);
    Text mapLine = pointDialPrefix(Text(fields.phone));
    appendUpcased(mapLine, fields.location);
    appendAll(mapLine, {" (2:", currentNet, "/", bossNode, ".", fields.number, ")P"});
    insertEntry(mapLine);
}
