// Eight bytes at a time: where a byte stands among the bytes of a text. The
// loops that every line of a list passes through look for commas and dashes
// this way instead of byte by byte.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "text/short_text.h"

namespace nl2veldran {

// The eight bytes at `bytes` as one word, the first byte in the lowest bits
// whatever the machine's byte order.
inline std::uint64_t wordAt(const unsigned char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::big) {
        std::uint64_t reversed = 0;
        for (int i = 0; i < 8; ++i, word >>= 8) reversed = (reversed << 8) | (word & 0xFF);
        word = reversed;
    }
    return word;
}

// The top bit of every byte of `word` that equals `ch`, and no other bit: a
// byte that is not 0 after the XOR has one of its low seven bits set, which
// the addition carries into its top bit, or its top bit set already; no
// carry crosses into the next byte.
inline std::uint64_t bytesEqualTo(std::uint64_t word, unsigned char ch) {
    constexpr std::uint64_t EveryByte = 0x0101010101010101u;
    constexpr std::uint64_t LowSevenBits = 0x7F7F7F7F7F7F7F7Fu;
    std::uint64_t x = word ^ (EveryByte * ch);
    return ~(((x & LowSevenBits) + LowSevenBits) | x | LowSevenBits);
}

// Eight bytes of a text of at least 8 bytes, read from `start` on: the bytes
// at start..start+7, or the text's last eight bytes when fewer remain, so no
// byte beyond the text is read. `fresh` keeps, in a mask of bytesEqualTo,
// only the bytes from `start` on; `base` is the index of the word's first byte.
struct TextWord {
    std::uint64_t word;
    std::uint64_t fresh;
    int base;

    // The index in the text of the lowest byte that `mask` marks (not 0).
    int indexOf(std::uint64_t mask) const { return base + std::countr_zero(mask) / 8; }
};

inline TextWord textWordAt(TextView text, int start) {
    int base = start + 8 <= text.length ? start : text.length - 8;
    return TextWord{wordAt(text.data + base), ~std::uint64_t{0} << (8 * (start - base)), base};
}

}  // namespace nl2veldran
