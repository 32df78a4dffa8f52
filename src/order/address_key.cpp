#include "order/address_key.h"

#include <array>
#include <cassert>
#include <cstring>
#include <cstdint>

#include "files/line_file.h"
#include "text/byte_words.h"
#include "text/line_marks.h"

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
        assign(key, sliceView(prefix, 1, 2));
        key.append(sliceView(prefix, 4, 255));
    } else {
        assign(key, prefix);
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

// The bytes a key depends on, in the order of their marks.
constexpr std::array<unsigned char, 5> KeyMarkBytes = {'(', '2', '.', ')', '/'};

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

    Text key;
    makeKey(key, prefix, node);
    return key;
}

namespace {

#if defined(__SSE2__)
// The key of a line of 16 to 64 bytes whose first '(' opens its first "(2"
// and whose text from that '2' on lies in its last 16 bytes, as in every map
// line we build, given the places of the line's '(' (bit i: byte i): then
// '.', ')' and '/' are looked for in those 16 bytes only. False, with `key`
// and `hint` untouched, for any other line. With a `hint`, the line leaves its
// own text there (nextKeyedLine compares the next line with it).
bool keyFromLineEnd(TextView line, std::uint64_t openings, Text& key, KeyHint* hint) {
    if (line.length < 16 || openings == 0) return false;
    int from = lowestBit(openings) + 1;
    if (from >= line.length || line.data[from] != '2' || line.length - from > 16) return false;
    // The last 16 bytes with room behind them for the loads and stores below;
    // s, the text from the '2' on, starts at `at` among them.
    unsigned char last[48] = {};
    std::memcpy(last, line.data + line.length - 16, 16);
    int at = from - (line.length - 16);
    const unsigned char* s = last + at;
    // Bytes behind s are the zeros above, never the '.' a hint ends with.
    __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    auto marksOf = [&](char ch) {
        return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(text, _mm_set1_epi8(ch))));
    };
    int length = 16 - at;
    std::uint32_t dots = marksOf('.');
    std::uint32_t closings = marksOf(')');
    std::uint32_t slashes = marksOf('/');
    int cut = dots != 0 ? lowestBit(dots) : closings != 0 ? lowestBit(closings) : length;
    std::uint32_t slashesBefore = slashes & ((std::uint32_t{1} << cut) - 1);
    int slash = slashesBefore == 0 ? -1 : lowestBit(slashesBefore);
    int prefixLength = slash + 1;
    int nodeLength = cut - prefixLength < 10 ? cut - prefixLength : 10;
    if (hint != nullptr) {
        // Only a point's '.' ends what the key depends on; up to a ')' the
        // key would also depend on the bytes the hint does not look at.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(hint->text), text);
        hint->through = dots != 0 ? (std::uint32_t{2} << cut) - 1 : 0;
    }

    // Put together where it is kept, with stores of fixed size that reach at
    // most 35 bytes into its cells.
    buildInPlace(key, [&](unsigned char* built) {
        int keyLength = prefixLength;
        if (prefixLength > 6) {
            // A four-digit net loses its first digit.
            std::memcpy(built, s, 2);
            std::memcpy(built + 2, s + 3, 16);
            keyLength = prefixLength - 1;
        } else {
            std::memcpy(built, s, 8);
        }
        std::memcpy(built + keyLength, "0000", 4);
        int padding = nodeLength < 4 ? 4 - nodeLength : 0;
        std::memcpy(built + keyLength + padding, s + prefixLength, 16);
        return keyLength + padding + nodeLength;
    });
    return true;
}
#endif

}  // namespace

Text addressKeyOf(TextView line) {
    if (line.length > 64) return plainAddressKeyOf(line);
#if defined(__SSE2__)
    Text key;
    if (line.length >= 16 &&
        keyFromLineEnd(line, byteMarksOf(line, std::array<unsigned char, 1>{'('})[0], key, nullptr)) {
        return key;
    }
#endif
    return markedAddressKeyOf(line);
}

bool plainKeyedLine(TextView& bytes, TextView& line, Text& key) {
    if (!nextBufferedLine(bytes, line)) return false;
    key = addressKeyOf(line);
    return true;
}

void keyLineAnew(TextView line, std::uint64_t openings, Text& key, KeyHint& hint) {
#if defined(__SSE2__)
    if (keyFromLineEnd(line, openings, key, &hint)) return;
#endif
    hint.through = 0;
    key = markedAddressKeyOf(line);
}

Text markedAddressKeyOf(TextView line) {
    if (line.length > 64) return plainAddressKeyOf(line);
    auto [openings, twos, dots, closings, slashes] = byteMarksOf(line, KeyMarkBytes);
    // The first '(' that a '2' follows; the text from that '2' on.
    std::uint64_t openTwo = openings & (twos >> 1);
    int from = openTwo == 0 ? 0 : lowestBit(openTwo) + 1;
    std::uint64_t after = bitsFrom(from);
    std::uint64_t dotsAfter = dots & after;
    std::uint64_t closingsAfter = closings & after;
    int cut = dotsAfter != 0 ? lowestBit(dotsAfter) : closingsAfter != 0 ? lowestBit(closingsAfter) : line.length;
    std::uint64_t slashesBefore = slashes & after & ~bitsFrom(cut);
    int slash = slashesBefore == 0 ? from - 1 : lowestBit(slashesBefore);
    TextView prefix(line.data + from, slash + 1 - from);
    int nodeStart = slash + 1;
    int nodeLength = cut - nodeStart < 10 ? cut - nodeStart : 10;

    Text key;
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
    assign(start, "2:");
    start.append(net.length == 4 ? sliceView(net, 2, 3) : net);
    start.append('/');
    return true;
}

bool addressKeyOfNode(const Text& keyStart, TextView node, Text& key, const unsigned char* readableEnd) {
    using namespace byte_words_detail;
    int start = keyStart.length();
    assert(start <= 8 && "a net's start of a key is \"2:\", three digits and \"/\" at most");
    int length = node.length < 10 ? node.length : 10;
    int padding = length < 4 ? 4 - length : 0;
    // A node number of up to eight bytes with its line behind it is tested
    // and copied as whole words, without a branch on its length. An empty
    // one lies in no line.
    bool asWords = node.length > 0 && node.length <= 8 && readableEnd - node.data >= 16;
    if (asWords) {
        std::uint64_t word = wordAt(node.data);
        if (((topBitsEqualTo(word, '.') | topBitsEqualTo(word, ')')) & lowBytes(node.length)) != 0) return false;
    } else {
        bool odd = false;
        for (int i = 0; i < node.length; ++i) {
            unsigned char ch = node.data[i];
            odd |= (ch == '.') | (ch == ')');
        }
        if (odd) return false;
    }
    // Every node of a list comes this way: the key is put together where it
    // is kept, the start read whole from its cells, in stores that reach at
    // most 28 bytes into the key's cells.
    buildInPlace(key, [&](unsigned char* built) {
        std::memcpy(built, TextView(keyStart).data, 8);
        std::memcpy(built + start, "0000", 4);
        if (asWords) {
            std::memcpy(built + start + padding, node.data, 16);
        } else {
            moveBytes(built + start + padding, node.data, length);
        }
        return start + padding + length;
    });
    return true;
}

bool addressOpensLine(const EntrySplit& split, const Text& mapLine) {
    return !split.fieldsHoldOpening && mapLine.length() < Text::capacity();
}

bool addressKeyOfParts(TextView net, TextView node, Text& key) {
    Text start;
    return keyStartOfNet(net, start) && addressKeyOfNode(start, node, key, node.data + node.length);
}

}  // namespace nl2veldran
