#include "mapline/map_line.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nl2veldran {

namespace {

// Puts `count` bytes (at most 16) from `from`, which is readable for 16.
unsigned char* putSixteen(unsigned char* to, const unsigned char* from, int count) {
    unsigned char block[16];
    std::memcpy(block, from, 16);
    std::memcpy(to, block, 16);
    return to + count;
}

// Puts `text`, whose bytes are readable up to `readableEnd`: most parts are
// short and have the rest of their line behind them. An empty part may look
// at no bytes at all, not at its line's.
unsigned char* putPart(unsigned char* to, TextView text, const unsigned char* readableEnd) {
    if (text.length == 0) return to;
    if (text.length <= 16 && readableEnd - text.data >= 16) return putSixteen(to, text.data, text.length);
    moveBytes(to, text.data, text.length);
    return to + text.length;
}

// A text of our own is readable through all of its cells.
unsigned char* putPart(unsigned char* to, const Text& text) {
    TextView view = text;
    return putPart(to, view, view.data + Text::capacity());
}

}  // namespace

unsigned char* putUpcasedPlainly(unsigned char* to, TextView text) {
    for (int i = 0; i < text.length; ++i) to[i] = upcase(text.data[i]);
    return to + text.length;
}

unsigned char* putUpcased(unsigned char* to, TextView text, const unsigned char* readableEnd) {
    int done = 0;
#if defined(__SSE2__)
    // A byte is a..z when it is above 'a' - 1 and below 'z' + 1 as a signed
    // byte: bytes from 128 on count as negative and stay as they are.
    const __m128i beforeA = _mm_set1_epi8('a' - 1);
    const __m128i afterZ = _mm_set1_epi8('z' + 1);
    const __m128i caseBit = _mm_set1_epi8(0x20);
    while (done < text.length && readableEnd - (text.data + done) >= 16) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data + done));
        __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(block, beforeA), _mm_cmplt_epi8(block, afterZ));
        block = _mm_xor_si128(block, _mm_and_si128(lower, caseBit));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + done), block);
        done += 16;
    }
    if (done >= text.length) return to + text.length;
#endif
    putUpcasedPlainly(to + done, TextView(text.data + done, text.length - done));
    return to + text.length;
}

namespace {

#if defined(__SSE2__)
// Nearly every line: no part longer than 16 bytes, and the location and the
// number, which lie in the entry line, with 16 bytes of it readable from
// their start. Each part then goes in one store of 16 bytes, without a
// branch on its length, and the line is far shorter than 255 characters.
bool takesSixteenEach(const MapLineParts& parts) {
    auto within = [](int length) { return static_cast<unsigned>(length - 1) < 16u; };
    bool shortParts = parts.prefix.length <= 16 && parts.head.length() <= 16 &&
                      static_cast<unsigned>(parts.tail.length - 1) < 2u;
    return shortParts && within(parts.location.length) && within(parts.number.length) &&
           parts.lineEnd - parts.location.data >= 16 && parts.lineEnd - parts.number.data >= 16;
}

void buildInSixteens(const MapLineParts& parts, MapLineBytes& line) {
    const __m128i beforeA = _mm_set1_epi8('a' - 1);
    const __m128i afterZ = _mm_set1_epi8('z' + 1);
    const __m128i caseBit = _mm_set1_epi8(0x20);
    auto load = [](const unsigned char* from) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)); };
    auto store = [](unsigned char* to, __m128i block) { _mm_storeu_si128(reinterpret_cast<__m128i*>(to), block); };
    unsigned char* to = line.bytes;
    store(to, load(parts.prefix.data));
    to += parts.prefix.length;
    // The capitals as putUpcased makes them.
    __m128i location = load(parts.location.data);
    __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(location, beforeA), _mm_cmplt_epi8(location, afterZ));
    store(to, _mm_xor_si128(location, _mm_and_si128(lower, caseBit)));
    to += parts.location.length;
    store(to, load(TextView(parts.head).data));
    to += parts.head.length();
    store(to, load(parts.number.data));
    to += parts.number.length;
    // A tail of one or two bytes is its first and its last.
    to[0] = parts.tail.data[0];
    to[parts.tail.length - 1] = parts.tail.data[parts.tail.length - 1];
    line.length = static_cast<int>(to - line.bytes) + parts.tail.length;
}
#endif

// buildMapLine part by part, for any parts. Apart, so that the way of nearly
// every line needs no registers saved.
[[gnu::noinline]] bool buildPartByPart(const MapLineParts& parts, MapLineBytes& line) {
    int length = parts.prefix.length + parts.location.length + parts.head.length() + parts.number.length +
                 parts.tail.length;
    if (length >= Text::capacity()) return false;
    unsigned char* to = putPart(line.bytes, parts.prefix, parts.prefix.data + 16);
    to = putUpcased(to, parts.location, parts.lineEnd);
    to = putPart(to, parts.head);
    to = putPart(to, parts.number, parts.lineEnd);
    moveBytes(to, parts.tail.data, parts.tail.length);
    line.length = length;
    return true;
}

}  // namespace

bool buildMapLine(const MapLineParts& parts, MapLineBytes& line) {
#if defined(__SSE2__)
    if (takesSixteenEach(parts)) {
        buildInSixteens(parts, line);
        return true;
    }
#endif
    return buildPartByPart(parts, line);
}

Text plainMapLineOf(const MapLineParts& parts) {
    Text line(parts.prefix);
    appendUpcased(line, parts.location);
    appendAll(line, {parts.head, parts.number, parts.tail});
    return line;
}

}  // namespace nl2veldran
