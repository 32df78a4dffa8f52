// Where chosen bytes stand in a text's first 64 bytes, one bit per byte for
// each, found in one pass: for an entry line its commas, or ',', '-', '@'
// and '(' on the general way, off which its fields, its phone's dashes and
// what sends it to the plain rules are read; for a map line the bytes its
// key depends on. SSE2, which every x86-64 has, compares 16 bytes at once;
// elsewhere eight bytes go at a time as in byte_words.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "text/byte_words.h"
#include "text/short_text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nl2veldran {

// Bit i of element k: byte i of a text's first 64 bytes is the k-th of the
// bytes looked for.
template <std::size_t N>
using ByteMarks = std::array<std::uint64_t, N>;

// The marks byte by byte: the reference the faster ways are held against,
// and the way for texts too short for a word.
template <std::size_t N>
inline ByteMarks<N> plainByteMarksOf(TextView text, const std::array<unsigned char, N>& bytes) {
    ByteMarks<N> marks{};
    int length = text.length < 64 ? text.length : 64;
    for (int i = 0; i < length; ++i) {
        for (std::size_t k = 0; k < N; ++k) marks[k] |= std::uint64_t{text.data[i] == bytes[k]} << i;
    }
    return marks;
}

// The marks eight bytes at a time; the last word read ends with the covered
// bytes, so no byte beyond the text is read.
template <std::size_t N>
inline ByteMarks<N> wordByteMarksOf(TextView text, const std::array<unsigned char, N>& bytes) {
    using namespace byte_words_detail;
    if (text.length < 8) return plainByteMarksOf(text, bytes);
    ByteMarks<N> marks{};
    int length = text.length < 64 ? text.length : 64;
    for (int start = 0; start < length; start += 8) {
        int base = start + 8 <= length ? start : length - 8;
        std::uint64_t word = wordAt(text.data + base);
        for (std::size_t k = 0; k < N; ++k) marks[k] |= gathered(topBitsEqualTo(word, bytes[k])) << base;
    }
    return marks;
}

#if defined(__SSE2__)
// The marks sixteen bytes at a time, for texts of 16 bytes or more; the last
// block read ends with the covered bytes. A text of 64 bytes or more is read
// in four blocks at fixed places, without a loop.
template <std::size_t N>
inline ByteMarks<N> vectorByteMarksOf(TextView text, const std::array<unsigned char, N>& bytes) {
    ByteMarks<N> marks{};
    __m128i wanted[N];
    for (std::size_t k = 0; k < N; ++k) wanted[k] = _mm_set1_epi8(static_cast<char>(bytes[k]));
    auto mark = [&](int base) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data + base));
        for (std::size_t k = 0; k < N; ++k) {
            __m128i equal = _mm_cmpeq_epi8(block, wanted[k]);
            marks[k] |= std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(equal))} << base;
        }
    };
    if (text.length >= 64) {
        mark(0);
        mark(16);
        mark(32);
        mark(48);
        return marks;
    }
    for (int start = 0; start < text.length; start += 16) mark(start + 16 <= text.length ? start : text.length - 16);
    return marks;
}
#endif

// The marks by the fastest way this machine has.
template <std::size_t N>
inline ByteMarks<N> byteMarksOf(TextView text, const std::array<unsigned char, N>& bytes) {
#if defined(__SSE2__)
    if (text.length >= 16) return vectorByteMarksOf(text, bytes);
#endif
    return wordByteMarksOf(text, bytes);
}

struct LineMarks {
    std::uint64_t commas = 0;  // bit i: byte i is ','
    std::uint64_t dashes = 0;  // '-'
    std::uint64_t odd = 0;     // '@' or '(': either sends a field to the plain rules
    int covered = 0;           // the bits stand for bytes 0 .. covered-1: the line's first 64
};

inline constexpr std::array<unsigned char, 4> LineMarkBytes = {',', '-', '@', '('};

inline LineMarks lineMarksFrom(const ByteMarks<4>& marks, TextView line) {
    return LineMarks{marks[0], marks[1], marks[2] | marks[3], line.length < 64 ? line.length : 64};
}

// The marks of a line byte by byte, eight bytes at a time, sixteen at a time
// (for lines of 16 bytes or more), and by the fastest way there is.
inline LineMarks plainMarksOf(TextView line) { return lineMarksFrom(plainByteMarksOf(line, LineMarkBytes), line); }
inline LineMarks portableLineMarksOf(TextView line) {
    return lineMarksFrom(wordByteMarksOf(line, LineMarkBytes), line);
}
#if defined(__SSE2__)
// The entry lines that the split takes the general way come this way.
inline LineMarks vectorLineMarksOf(TextView line) {
    return lineMarksFrom(vectorByteMarksOf(line, LineMarkBytes), line);
}
// The commas alone: what the split of an entry line needs of all its first
// 64 bytes.
inline std::uint64_t vectorCommaMarksOf(TextView line) {
    return vectorByteMarksOf(line, std::array<unsigned char, 1>{','})[0];
}
#endif
inline LineMarks lineMarksOf(TextView line) {
#if defined(__SSE2__)
    if (line.length >= 16) return vectorLineMarksOf(line);
#endif
    return portableLineMarksOf(line);
}

// The bits of `bits` that stand for bytes from..from+count-1, moved down to
// bit 0; `from` and `count` lie within the covered bytes.
inline std::uint64_t marksWithin(std::uint64_t bits, int from, int count) {
    if (count <= 0) return 0;
    std::uint64_t moved = bits >> from;
    return count >= 64 ? moved : moved & ((std::uint64_t{1} << count) - 1);
}

}  // namespace nl2veldran
