// The key by which map lines are ordered: "2:", the net without the first digit
// of a four-digit net, "/", and the node number padded to four digits. The
// point number never enters it, so a node and its points share one key.
#pragma once

#include <array>
#include <cstdint>

#include "text/fields.h"
#include "text/line_marks.h"
#include "text/short_text.h"

namespace nl2veldran {

// The key of `line`. Where its first '(' opens its first "(2" and the text
// from there lies in the line's last 16 bytes, as in every map line we
// build, the key is read off those 16 bytes (with SSE2); otherwise as
// markedAddressKeyOf reads it.
Text addressKeyOf(TextView line);

// What nextKeyedLine keeps of the line it keyed last: the text from its
// "(2"'s '2' on, and the bits of the bytes of it that fix its key, those up
// to its point's '.'; none when that line's key came another way.
struct KeyHint {
    unsigned char text[16] = {};
    std::uint32_t through = 0;
};

// Cuts the first line off `bytes` into `line`, and its key into `key`, when
// it stands there whole with its CR LF and holds at most 255 characters, as
// the merge reads its working files. False otherwise, with `bytes`, `line`
// and `key` left as they were. The line's end is found step by step and
// every line keyed anew: the reference of nextKeyedLine.
bool plainKeyedLine(TextView& bytes, TextView& line, Text& key);

// The key of a line of at most 64 bytes, as addressKeyOf makes it, given the
// places of its '(' (bit i: byte i); leaves in `hint` what nextKeyedLine
// needs to know the key again.
void keyLineAnew(TextView line, std::uint64_t openings, Text& key, KeyHint& hint);

// What nextKeyedLine cut off: no line, a line and its key, or a line whose
// key is the one `key` already held, so it compares as the line before did.
enum class KeyedCut { None, NewKey, SameKey };

// plainKeyedLine for the merge's loop, which also leaves `hint` as it was
// when it cuts no line. `key` and `hint` go together from one
// line to the next (a fresh hint goes with any key): the points of one node
// share their key, and a line whose first '(' opens the text through a
// point's '.' that `hint` holds keeps `key` as it stands, since the key
// depends on no other byte. The line's end and its '(' are found in one pass
// over its first 64 bytes (with SSE2).
inline KeyedCut nextKeyedLine(TextView& bytes, TextView& line, Text& key, KeyHint& hint) {
#if defined(__SSE2__)
    // A line's CR within the first 64 bytes and the byte after it both stand
    // in the 65 looked at.
    if (bytes.length >= 65) {
        auto [ends, openings] = vectorByteMarksOf(TextView(bytes.data, 64), std::array<unsigned char, 2>{'\r', '('});
        if (ends != 0) {
            int length = lowestBit(ends);
            if (bytes.data[length + 1] != '\n') return KeyedCut::None;
            const unsigned char* start = bytes.data;
            int readable = bytes.length;
            line = TextView(start, length);
            bytes = TextView(start + length + 2, readable - length - 2);
            openings &= (std::uint64_t{1} << length) - 1;
            if (openings != 0 && hint.through != 0) {
                // The bytes compared end at the '.' the hint holds; a line
                // that ends before it has its CR there, which no line holds.
                int from = lowestBit(openings) + 1;
                if (from + 16 <= readable) {
                    __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(start + from));
                    __m128i held = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hint.text));
                    auto equal = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(text, held)));
                    if ((equal & hint.through) == hint.through) return KeyedCut::SameKey;
                }
            }
            keyLineAnew(line, openings, key, hint);
            return KeyedCut::NewKey;
        }
    }
#endif
    if (!plainKeyedLine(bytes, line, key)) return KeyedCut::None;
    hint.through = 0;
    return KeyedCut::NewKey;
}

// The key of a line of at most 64 bytes (every map line) read off the places
// of '(', '2', '.', ')' and '/' found in one pass; longer lines go step by step.
Text markedAddressKeyOf(TextView line);

// The key step by step: the text from the first "(2" on (the whole line when
// there is none), cut before its first '.', else its first ')'; up to its
// first '/' with a four-digit net's first digit dropped, then the node part,
// at most 10 characters, padded to four. The reference addressKeyOf and the
// keys made from parts must equal, and the way of longer lines.
Text plainAddressKeyOf(TextView line);

// The key of a map line whose first "(2" opens its address " (2:" net "/"
// node, the node followed by a point's "." or by ")" and marks without a
// ".", nothing cut off:
// the key addressKeyOf finds in such a line, made without searching the line
// again. True when it holds for these parts: a net of at most four
// characters and none of '.', '/', ')', a node with neither '.' nor ')'.
// False otherwise, with `key` unspecified; the caller then asks addressKeyOf.
bool addressKeyOfParts(TextView net, TextView node, Text& key);

// addressKeyOfParts in two steps, for a net whose nodes follow one another:
// the start of the key that the net gives ("2:", the net without the first
// digit of a four-digit one, "/"), false when the net cannot give one; then
// the key of one node from that start, false when the node cannot. The
// node's bytes may be read up to `readableEnd`: the end of its entry line.
bool keyStartOfNet(TextView net, Text& start);
bool addressKeyOfNode(const Text& keyStart, TextView node, Text& key, const unsigned char* readableEnd);

// True when the first "(2" of `mapLine`, built from `split` as dial prefix,
// location and address, is its address's own and nothing of the line was
// cut: no '(' stands in the location or the phone field (the dial prefix
// holds only bytes of the phone field and of our own texts). The key may
// then be made from the address's parts; otherwise only addressKeyOf gives it.
bool addressOpensLine(const EntrySplit& split, const Text& mapLine);

}  // namespace nl2veldran
