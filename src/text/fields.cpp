#include "text/fields.h"

#include <cstring>

TextView fieldView(TextView line, int k) {
    const unsigned char* start = line.data;
    const unsigned char* end = line.data + line.length;
    for (int commas = 0; commas < k - 1; ++commas) {
        const void* comma = std::memchr(start, ',', static_cast<std::size_t>(end - start));
        if (comma == nullptr) return TextView();
        start = static_cast<const unsigned char*>(comma) + 1;
    }
    const void* closing = std::memchr(start, ',', static_cast<std::size_t>(end - start));
    if (closing == nullptr) return TextView();
    return TextView(start, static_cast<int>(static_cast<const unsigned char*>(closing) - start));
}

Text fieldOf(TextView line, int k) { return Text(fieldView(line, k)); }
