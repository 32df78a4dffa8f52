#include "text/fields.h"

#include <cstring>

namespace nl2veldran {

Text fieldOf(TextView line, int k) {
    const unsigned char* start = line.data;
    const unsigned char* end = line.data + line.length;
    for (int commas = 0; commas < k - 1; ++commas) {
        const void* comma = std::memchr(start, ',', static_cast<std::size_t>(end - start));
        if (comma == nullptr) return Text(TextView{});
        start = static_cast<const unsigned char*>(comma) + 1;
    }
    const void* closing = std::memchr(start, ',', static_cast<std::size_t>(end - start));
    if (closing == nullptr) return Text(TextView{});
    return Text(TextView(start, static_cast<int>(static_cast<const unsigned char*>(closing) - start)));
}

EntryFields entryFieldsOf(TextView line) {
    // Where the first six commas stand, 0-based.
    int comma[6];
    int found = 0;
    int from = 0;
    while (found < 6) {
        const void* next = std::memchr(line.data + from, ',', static_cast<std::size_t>(line.length - from));
        if (next == nullptr) break;
        comma[found] = static_cast<int>(static_cast<const unsigned char*>(next) - line.data);
        from = comma[found] + 1;
        ++found;
    }
    auto field = [&](int k) {
        if (found < k) return TextView();
        int start = comma[k - 2] + 1;
        return TextView(line.data + start, comma[k - 1] - start);
    };
    return EntryFields{field(2), field(4), field(6)};
}

}  // namespace nl2veldran
