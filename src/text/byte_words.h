// Where a byte stands in the first 64 bytes of a text, as one bit per byte,
// found eight bytes at a time. The searches that every line of a list passes
// through (commas, dashes, the parts of an address) read their places off
// these bits instead of testing byte after byte, which costs a mispredicted
// branch at every hit.
#pragma once

#include <bit>
#include <cstdint>

#include "text/short_text.h"

namespace nl2veldran {

namespace byte_words_detail {

// The top bit of every byte of `word` that equals `ch`, and no other bit: a
// byte that is not 0 after the XOR has one of its low seven bits set, which
// the addition carries into its top bit, or its top bit set already; no
// carry crosses into the next byte.
inline std::uint64_t topBitsEqualTo(std::uint64_t word, unsigned char ch) {
    constexpr std::uint64_t EveryByte = 0x0101010101010101u;
    constexpr std::uint64_t LowSevenBits = 0x7F7F7F7F7F7F7F7Fu;
    std::uint64_t x = word ^ (EveryByte * ch);
    return ~(((x & LowSevenBits) + LowSevenBits) | x | LowSevenBits);
}

// The eight top bits of a word as bits 0..7. The multiplication moves each
// into its own place in the top byte; no two partial products share a bit,
// so nothing carries.
inline std::uint64_t gathered(std::uint64_t topBits) { return ((topBits >> 7) * 0x0102040810204080u) >> 56; }

}  // namespace byte_words_detail

// Bit i is set when byte i of `text` equals `ch`, for i below 64: the first
// 64 bytes only. The last word read ends with the text (it overlaps the one
// before), so no byte beyond the text is read.
inline std::uint64_t bytePositions(TextView text, unsigned char ch) {
    using namespace byte_words_detail;
    int length = text.length < 64 ? text.length : 64;
    std::uint64_t bits = 0;
    if (length < 8) {
        for (int i = 0; i < length; ++i) bits |= std::uint64_t{text.data[i] == ch} << i;
        return bits;
    }
    for (int start = 0; start < length; start += 8) {
        int base = start + 8 <= length ? start : length - 8;
        std::uint64_t word = topBitsEqualTo(wordAt(text.data + base), ch);
        bits |= gathered(word) << base;
    }
    return bits;
}

// True when `text`, of any length, holds `ch`.
inline bool holdsByte(TextView text, unsigned char ch) {
    using namespace byte_words_detail;
    std::uint64_t seen = 0;
    if (text.length < 8) {
        for (int i = 0; i < text.length; ++i) seen |= std::uint64_t{text.data[i] == ch};
        return seen != 0;
    }
    for (int start = 0; start < text.length; start += 8) {
        int base = start + 8 <= text.length ? start : text.length - 8;
        seen |= topBitsEqualTo(wordAt(text.data + base), ch);
    }
    return seen != 0;
}

// The index of the lowest set bit, 64 when there is none.
inline int lowestBit(std::uint64_t bits) { return std::countr_zero(bits); }

}  // namespace nl2veldran
