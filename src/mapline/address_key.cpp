#include "mapline/address_key.h"

namespace nl2veldran {

Text addressKeyOf(const Text& line) {
    TextView s = line;
    int open = find("(2", s);
    if (open > 0) s = sliceView(s, open + 1, 255);
    // A point's number goes with the '.', a node's marks with the ')'. A line
    // cut inside its address has neither and counts whole.
    int cut = find(".", s);
    if (cut == 0) cut = find(")", s);
    if (cut > 0) s = sliceView(s, 1, cut - 1);
    int slash = find("/", s);
    TextView prefix = sliceView(s, 1, slash);
    TextView node = sliceView(s, slash + 1, 10);

    Text key(TextView{});
    if (prefix.length > 6) {
        // Four-digit nets lose their first digit, so 2:2401/ becomes 2:401/.
        key.append(sliceView(prefix, 1, 2));
        key.append(sliceView(prefix, 4, 255));
    } else {
        key.append(prefix);
    }
    if (node.length < 4) key.append(sliceView("0000", 1, 4 - node.length));
    key.append(node);
    return key;
}

}  // namespace nl2veldran
