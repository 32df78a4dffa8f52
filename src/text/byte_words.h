// Bytes handled a word at a time: moved in pieces of fixed size, capitalised
// and compared eight at a time, and found as one bit per byte in a text's
// first 64 bytes. The searches that every line of a list passes through
// (commas, dashes, the parts of an address) read their places off these bits
// instead of testing byte after byte, which costs a mispredicted branch at
// every hit. Each helper gives what its byte-by-byte form would.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "text/text_view.h"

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

// moveBytes for more than 64 bytes. Out of line, so that the compiler calls
// the library for them instead of putting a string instruction in its place,
// which is slow to start.
void moveLongBytes(unsigned char* to, const unsigned char* from, int count);

// Copies `count` bytes (0..255) from `from` to `to`; the two may overlap.
// Most texts copied are a field or a map line, a few to 55 bytes long, where
// a library call or a string instruction costs more than the bytes: up to 64
// are moved in at most four loads and four stores of fixed size, each within
// the `count` bytes, all loads before the stores.
inline void moveBytes(unsigned char* to, const unsigned char* from, int count) {
    struct Sixteen {
        unsigned char bytes[16];
    };
    if (count > 64) {
        moveLongBytes(to, from, count);
    } else if (count > 16) {
        // Four pieces of 16 that cover every length from 17 to 64, placed
        // without a branch on the length, so lines of any of these lengths
        // take the same path.
        int second = count - 16 < 16 ? count - 16 : 16;
        int third = count - 32 > 0 ? count - 32 : 0;
        Sixteen first, middle, nearEnd, last;
        std::memcpy(&first, from, 16);
        std::memcpy(&middle, from + second, 16);
        std::memcpy(&nearEnd, from + third, 16);
        std::memcpy(&last, from + count - 16, 16);
        std::memcpy(to, &first, 16);
        std::memcpy(to + second, &middle, 16);
        std::memcpy(to + third, &nearEnd, 16);
        std::memcpy(to + count - 16, &last, 16);
    } else if (count >= 8) {
        std::uint64_t head, tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + count - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + count - 8, &tail, 8);
    } else if (count >= 4) {
        std::uint32_t head, tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + count - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + count - 4, &tail, 4);
    } else if (count > 0) {
        unsigned char first = from[0], middle = from[count / 2], last = from[count - 1];
        to[0] = first;
        to[count / 2] = middle;
        to[count - 1] = last;
    }
}

// Copies `count` bytes (0..255) from `from` to `to`, which do not overlap: a
// part of at most 16 bytes whose 16 bytes from its start are readable before
// `readableEnd` goes in one store of 16, without a branch on its length, so
// `to` has room for 16 then. An empty part looks at no bytes at all.
inline unsigned char* putPart(unsigned char* to, const unsigned char* from, int count,
                              const unsigned char* readableEnd) {
    if (count > 0 && count <= 16 && readableEnd - from >= 16) {
        unsigned char block[16];
        std::memcpy(block, from, 16);
        std::memcpy(to, block, 16);
    } else {
        moveBytes(to, from, count);
    }
    return to + count;
}

// The mask of the lowest `count` bytes of a word (0..8).
inline std::uint64_t lowBytes(int count) {
    return count >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * count)) - 1;
}

// a..z become A..Z; every other byte is returned unchanged.
inline unsigned char upcase(unsigned char ch) {
    return (ch >= 'a' && ch <= 'z') ? static_cast<unsigned char>(ch - 32) : ch;
}

// upcase on each byte of `word`, in any byte order: a byte below 128 whose
// low seven bits reach 'a' but not '{' loses its 0x20 bit. Low seven bits
// plus 0x1F or 0x05 never carry out of their byte.
inline std::uint64_t upcaseEight(std::uint64_t word) {
    constexpr std::uint64_t EveryByte = 0x0101010101010101u;
    std::uint64_t low = word & (EveryByte * 0x7F);
    std::uint64_t fromA = low + EveryByte * (0x80 - 'a');
    std::uint64_t pastZ = low + EveryByte * (0x80 - 'z' - 1);
    std::uint64_t lower = fromA & ~pastZ & ~word & (EveryByte * 0x80);
    return word ^ (lower >> 2);
}

// Stores the `count` bytes at `from` with a..z capitalised at `to`; the two
// are the same place or do not overlap. Eight bytes go at a time, the last
// eight of a longer run once more, which changes nothing; four to seven
// bytes go as two words of four that overlap, fewer as in moveBytes, all
// read before any is stored. No byte outside the `count` is read or written.
inline void upcaseBytes(unsigned char* to, const unsigned char* from, int count) {
    if (count >= 8) {
        for (int start = 0; start < count; start += 8) {
            int base = start + 8 <= count ? start : count - 8;
            std::uint64_t word;
            std::memcpy(&word, from + base, 8);
            word = upcaseEight(word);
            std::memcpy(to + base, &word, 8);
        }
    } else if (count >= 4) {
        std::uint32_t head, tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + count - 4, 4);
        head = static_cast<std::uint32_t>(upcaseEight(head));
        tail = static_cast<std::uint32_t>(upcaseEight(tail));
        std::memcpy(to, &head, 4);
        std::memcpy(to + count - 4, &tail, 4);
    } else if (count > 0) {
        unsigned char first = upcase(from[0]), middle = upcase(from[count / 2]), last = upcase(from[count - 1]);
        to[0] = first;
        to[count / 2] = middle;
        to[count - 1] = last;
    }
}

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
