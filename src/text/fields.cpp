#include "text/fields.h"

#include <cstdint>
#include <cstring>

#include "text/byte_words.h"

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
    // Every line of a list passes here. The six commas of an entry stand in
    // its first 64 bytes as a rule, and are read off their bits; bytes from
    // 64 on are looked at one by one if the commas are not all found there.
    int comma[6];
    int found = 0;
    for (std::uint64_t commas = bytePositions(line, ','); found < 6 && commas != 0; commas &= commas - 1) {
        comma[found++] = lowestBit(commas);
    }
    for (int i = 64; i < line.length && found < 6; ++i) {
        if (line.data[i] == ',') comma[found++] = i;
    }
    auto field = [&](int k) {
        if (found < k) return TextView();
        int start = comma[k - 2] + 1;
        return TextView(line.data + start, comma[k - 1] - start);
    };
    return EntryFields{field(2), field(4), field(6)};
}

}  // namespace nl2veldran
