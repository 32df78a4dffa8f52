#include "text/fields.h"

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
    // Where the first six commas stand, 0-based. Every line of a list passes
    // here, so the commas are looked for eight bytes at a time.
    int comma[6];
    int found = 0;
    if (line.length >= 8) {
        for (int start = 0; start < line.length && found < 6; start += 8) {
            TextWord w = textWordAt(line, start);
            for (std::uint64_t hits = bytesEqualTo(w.word, ',') & w.fresh; hits != 0 && found < 6; hits &= hits - 1) {
                comma[found++] = w.indexOf(hits);
            }
        }
    } else {
        for (int i = 0; i < line.length && found < 6; ++i) {
            if (line.data[i] == ',') comma[found++] = i;
        }
    }
    auto field = [&](int k) {
        if (found < k) return TextView();
        int start = comma[k - 2] + 1;
        return TextView(line.data + start, comma[k - 1] - start);
    };
    return EntryFields{field(2), field(4), field(6)};
}

}  // namespace nl2veldran
