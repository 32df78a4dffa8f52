// Where the bytes that split an entry line stand in its first 64 bytes, one
// bit per byte for each of ',', '-', '@' and '(', found in one pass over the
// line: the fields, the phone's dashes and what sends a line to the plain
// rules are read off these bits. SSE2, which every x86-64 has, compares 16
// bytes at once; elsewhere eight bytes go at a time as in byte_words.h.
#pragma once

#include <cstdint>

#include "text/byte_words.h"
#include "text/short_text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nl2veldran {

struct LineMarks {
    std::uint64_t commas = 0;    // bit i: byte i is ','
    std::uint64_t dashes = 0;    // '-'
    std::uint64_t ats = 0;       // '@'
    std::uint64_t openings = 0;  // '('
    int covered = 0;             // the bits stand for bytes 0 .. covered-1: the line's first 64
};

// The marks byte by byte: the reference the faster ways are held against,
// and the way for lines too short for a word.
inline LineMarks plainMarksOf(TextView line) {
    LineMarks marks;
    marks.covered = line.length < 64 ? line.length : 64;
    for (int i = 0; i < marks.covered; ++i) {
        unsigned char ch = line.data[i];
        marks.commas |= std::uint64_t{ch == ','} << i;
        marks.dashes |= std::uint64_t{ch == '-'} << i;
        marks.ats |= std::uint64_t{ch == '@'} << i;
        marks.openings |= std::uint64_t{ch == '('} << i;
    }
    return marks;
}

// The marks eight bytes at a time; the last word read ends with the covered
// bytes, so no byte beyond the line is read.
inline LineMarks portableLineMarksOf(TextView line) {
    using namespace byte_words_detail;
    if (line.length < 8) return plainMarksOf(line);
    LineMarks marks;
    int length = line.length < 64 ? line.length : 64;
    marks.covered = length;
    for (int start = 0; start < length; start += 8) {
        int base = start + 8 <= length ? start : length - 8;
        std::uint64_t word = wordAt(line.data + base);
        marks.commas |= gathered(topBitsEqualTo(word, ',')) << base;
        marks.dashes |= gathered(topBitsEqualTo(word, '-')) << base;
        marks.ats |= gathered(topBitsEqualTo(word, '@')) << base;
        marks.openings |= gathered(topBitsEqualTo(word, '(')) << base;
    }
    return marks;
}

#if defined(__SSE2__)
// The marks sixteen bytes at a time, for lines of 16 bytes or more; the last
// block read ends with the covered bytes.
inline LineMarks vectorLineMarksOf(TextView line) {
    LineMarks marks;
    int length = line.length < 64 ? line.length : 64;
    marks.covered = length;
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i dash = _mm_set1_epi8('-');
    const __m128i at = _mm_set1_epi8('@');
    const __m128i opening = _mm_set1_epi8('(');
    for (int start = 0; start < length; start += 16) {
        int base = start + 16 <= length ? start : length - 16;
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data + base));
        auto bits = [&](__m128i ch) {
            return std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, ch)))} << base;
        };
        marks.commas |= bits(comma);
        marks.dashes |= bits(dash);
        marks.ats |= bits(at);
        marks.openings |= bits(opening);
    }
    return marks;
}
#endif

// The marks of `line` by the fastest way this machine has.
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
