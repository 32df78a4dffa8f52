// The key by which map lines are ordered: "2:", the net without the first digit
// of a four-digit net, "/", and the node number padded to four digits. The
// point number never enters it, so a node and its points share one key.
#pragma once

#include "text/fields.h"
#include "text/short_text.h"

namespace nl2veldran {

// The key of `line`. Where its first '(' opens its first "(2" and the text
// from there lies in the line's last 16 bytes, as in every map line we
// build, the key is read off those 16 bytes (with SSE2); otherwise as
// markedAddressKeyOf reads it.
Text addressKeyOf(TextView line);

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
