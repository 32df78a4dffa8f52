#include "mapline/address_key.h"

#include <cstdint>

#include "text/byte_words.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nl2veldran {

namespace {

// Appends the node part of a key, padded to four digits.
void appendNodePart(Text& key, TextView node) {
    if (node.length < 4) key.append(sliceView("0000", 1, 4 - node.length));
    key.append(node);
}

// Puts the key of the address text `s` ("2:" net "/" node, cut before its
// point number or its closing bracket) into `key`, given its prefix up to and
// including the "/" and its node part of at most 10 characters: four-digit
// nets lose their first digit, so 2:2401/ becomes 2:401/, and the node is
// padded to four digits.
void makeKey(Text& key, TextView prefix, TextView node) {
    if (prefix.length > 6) {
        key.store(sliceView(prefix, 1, 2));
        key.append(sliceView(prefix, 4, 255));
    } else {
        key.store(prefix);
    }
    appendNodePart(key, node);
}

// The first "(2" of the text, 0 when there is none.
int openingOf(TextView text) {
    const unsigned char* from = text.data;
    const unsigned char* end = text.data + text.length;
    while (from < end) {
        auto open = static_cast<const unsigned char*>(std::memchr(from, '(', static_cast<std::size_t>(end - from)));
        if (open == nullptr || open + 1 == end) return 0;
        if (open[1] == '2') return static_cast<int>(open - text.data) + 1;
        from = open + 1;
    }
    return 0;
}

// Where an address text is cut, and where its first '/' before the cut
// stands (-1 when there is none).
struct AddressCut {
    int cut;
    int slash;
};

// A point's number goes with the '.', a node's marks with the ')'. A line
// cut inside its address has neither and counts whole. One pass finds the
// first '.', ')' and '/'; a '/' counts only before the cut.
AddressCut cutOf(TextView s) {
    int cut = s.length;
    int closing = -1;
    int slash = -1;
    for (int i = 0; i < s.length; ++i) {
        unsigned char ch = s.data[i];
        if (ch == '.') {
            cut = i;
            closing = -1;
            break;
        }
        if (ch == ')' && closing < 0) closing = i;
        if (ch == '/' && slash < 0) slash = i;
    }
    if (closing >= 0) cut = closing;
    if (slash >= cut) slash = -1;
    return AddressCut{cut, slash};
}

// The places in a text of at most 64 bytes that its key depends on, one bit
// per byte.
struct KeyMarks {
    std::uint64_t openings, twos, dots, closings, slashes;
};

KeyMarks keyMarksOf(TextView s) {
#if defined(__SSE2__)
    if (s.length >= 16) {
        KeyMarks marks{0, 0, 0, 0, 0};
        const __m128i opening = _mm_set1_epi8('('), two = _mm_set1_epi8('2'), dot = _mm_set1_epi8('.');
        const __m128i closing = _mm_set1_epi8(')'), slash = _mm_set1_epi8('/');
        for (int start = 0; start < s.length; start += 16) {
            int base = start + 16 <= s.length ? start : s.length - 16;
            __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data + base));
            auto bits = [&](__m128i ch) {
                return std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, ch)))} << base;
            };
            marks.openings |= bits(opening);
            marks.twos |= bits(two);
            marks.dots |= bits(dot);
            marks.closings |= bits(closing);
            marks.slashes |= bits(slash);
        }
        return marks;
    }
#endif
    return KeyMarks{bytePositions(s, '('), bytePositions(s, '2'), bytePositions(s, '.'), bytePositions(s, ')'),
                    bytePositions(s, '/')};
}

// The bits from bit `from` on.
std::uint64_t bitsFrom(int from) { return from >= 64 ? 0 : ~std::uint64_t{0} << from; }

}  // namespace

Text plainAddressKeyOf(TextView line) {
    TextView s = line;
    int open = openingOf(s);
    if (open > 0) s = sliceView(s, open + 1, 255);
    AddressCut at = cutOf(s);
    TextView prefix(s.data, at.slash + 1);
    TextView node = sliceView(TextView(s.data, at.cut), at.slash + 2, 10);

    Text key(TextView{});
    makeKey(key, prefix, node);
    return key;
}

Text addressKeyOf(TextView line) {
    if (line.length > 64) return plainAddressKeyOf(line);
    KeyMarks marks = keyMarksOf(line);
    // The first '(' that a '2' follows; the text from that '2' on.
    std::uint64_t openTwo = marks.openings & (marks.twos >> 1);
    int from = openTwo == 0 ? 0 : lowestBit(openTwo) + 1;
    std::uint64_t after = bitsFrom(from);
    std::uint64_t dots = marks.dots & after;
    std::uint64_t closings = marks.closings & after;
    int cut = dots != 0 ? lowestBit(dots) : closings != 0 ? lowestBit(closings) : line.length;
    std::uint64_t slashes = marks.slashes & after & ~bitsFrom(cut);
    int slash = slashes == 0 ? from - 1 : lowestBit(slashes);
    TextView prefix(line.data + from, slash + 1 - from);
    int nodeStart = slash + 1;
    int nodeLength = cut - nodeStart < 10 ? cut - nodeStart : 10;

    Text key(TextView{});
    makeKey(key, prefix, TextView(line.data + nodeStart, nodeLength));
    return key;
}

bool keyStartOfNet(TextView net, Text& start) {
    if (net.length > 4) return false;
    // Tested without a branch per byte: these bytes are all but never there.
    bool odd = false;
    for (int i = 0; i < net.length; ++i) {
        unsigned char ch = net.data[i];
        odd |= (ch == '.') | (ch == '/') | (ch == ')');
    }
    if (odd) return false;
    // A four-digit net loses its first digit, so 2401 gives 2:401/.
    start.store("2:");
    start.append(net.length == 4 ? sliceView(net, 2, 3) : net);
    start.append('/');
    return true;
}

bool addressKeyOfNode(const Text& keyStart, TextView node, Text& key) {
    bool odd = false;
    for (int i = 0; i < node.length; ++i) {
        unsigned char ch = node.data[i];
        odd |= (ch == '.') | (ch == ')');
    }
    if (odd) return false;
    key.store(keyStart);
    appendNodePart(key, sliceView(node, 1, 10));
    return true;
}

bool addressOpensLine(const EntrySplit& split, const Text& mapLine) {
    return !split.fieldsHoldOpening && mapLine.length() < Text::capacity();
}

bool addressKeyOfParts(TextView net, TextView node, Text& key) {
    Text start(TextView{});
    return keyStartOfNet(net, start) && addressKeyOfNode(start, node, key);
}

}  // namespace nl2veldran
