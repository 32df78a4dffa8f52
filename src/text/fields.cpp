#include "text/fields.h"

#include <bit>
#include <cstdint>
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

namespace {

constexpr std::uint64_t EveryByte = 0x0101010101010101u;
constexpr std::uint64_t LowSevenBits = 0x7F7F7F7F7F7F7F7Fu;

// The eight bytes at `bytes` as one word, the first byte in the lowest bits.
std::uint64_t wordAt(const unsigned char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::big) {
        std::uint64_t reversed = 0;
        for (int i = 0; i < 8; ++i, word >>= 8) reversed = (reversed << 8) | (word & 0xFF);
        word = reversed;
    }
    return word;
}

// The top bit of every byte of `word` that is a comma, and no other bit: a
// byte that is not zero after the XOR has a low bit or the top bit set, and
// the addition carries into its top bit; no carry crosses into the next byte.
std::uint64_t commasIn(std::uint64_t word) {
    std::uint64_t x = word ^ (EveryByte * ',');
    return ~(((x & LowSevenBits) + LowSevenBits) | x | LowSevenBits);
}

}  // namespace

EntryFields entryFieldsOf(TextView line) {
    // Where the first six commas stand, 0-based. Every line of a list passes
    // here, so the commas are looked for eight bytes at a time.
    int comma[6];
    int found = 0;
    int i = 0;
    for (; i + 8 <= line.length && found < 6; i += 8) {
        for (std::uint64_t hits = commasIn(wordAt(line.data + i)); hits != 0 && found < 6; hits &= hits - 1) {
            comma[found++] = i + std::countr_zero(hits) / 8;
        }
    }
    for (; i < line.length && found < 6; ++i) {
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
