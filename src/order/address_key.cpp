#include "order/address_key.h"

Text addressKeyOf(const Text& line) {
    Text s = line;
    int open = find("(2", s);
    if (open > 0) s = slice(s, open + 1, 255);
    // A point's number goes with the '.', a node's marks with the ')'. A line
    // cut inside its address has neither and counts whole.
    int cut = find(".", s);
    if (cut == 0) cut = find(")", s);
    if (cut > 0) s = slice(s, 1, cut - 1);
    int slash = find("/", s);
    Text prefix = slice(s, 1, slash);
    Text node = slice(s, slash + 1, 10);
    if (node.length() < 4) node = concat(slice("0000", 1, 4 - node.length()), node);
    // Four-digit nets lose their first digit, so 2:2401/ becomes 2:401/.
    if (prefix.length() > 6) deleteAt(prefix, 3, 1);
    return concat(prefix, node);
}
