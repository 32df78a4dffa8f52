#include "mapline/dial_prefix.h"

namespace nl2veldran {

bool hasUndashedCountryCode(const Text& phone) {
    return startsWith(phone, "49") && !(phone.length() >= 3 && charAt(phone, 3) == '-');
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
    if (t.length() >= 4 && charAt(t, 4) == '0') deleteAt(t, 4, 1);
    return t;
}

}  // namespace nl2veldran
