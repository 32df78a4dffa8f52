#include "mapline/map_line.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nl2veldran {

namespace {

// A text of our own is readable through all of its cells.
unsigned char* putOwnText(unsigned char* to, const Text& text) {
    TextView view = text;
    return putPart(to, view.data, view.length, view.data + Text::capacity());
}

}  // namespace

unsigned char* putUpcasedPlainly(unsigned char* to, TextView text) {
    for (int i = 0; i < text.length; ++i) to[i] = upcase(text.data[i]);
    return to + text.length;
}

#if defined(__SSE2__)
namespace {

// The 16 bytes with a..z capitalised. A byte is a..z when it is above 'a' - 1
// and below 'z' + 1 as a signed byte: bytes from 128 on count as negative and
// stay as they are.
__m128i capitalsOf(__m128i block) {
    __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(block, _mm_set1_epi8('a' - 1)),
                                  _mm_cmplt_epi8(block, _mm_set1_epi8('z' + 1)));
    return _mm_xor_si128(block, _mm_and_si128(lower, _mm_set1_epi8(0x20)));
}

}  // namespace
#endif

unsigned char* putUpcased(unsigned char* to, TextView text, const unsigned char* readableEnd) {
    int done = 0;
#if defined(__SSE2__)
    while (done < text.length && readableEnd - (text.data + done) >= 16) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data + done));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + done), capitalsOf(block));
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
    auto load = [](const unsigned char* from) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)); };
    auto store = [](unsigned char* to, __m128i block) { _mm_storeu_si128(reinterpret_cast<__m128i*>(to), block); };
    unsigned char* to = line.bytes;
    store(to, load(parts.prefix.data));
    to += parts.prefix.length;
    store(to, capitalsOf(load(parts.location.data)));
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
    unsigned char* to = putPart(line.bytes, parts.prefix.data, parts.prefix.length, parts.prefix.data + 16);
    to = putUpcased(to, parts.location, parts.lineEnd);
    to = putOwnText(to, parts.head);
    to = putPart(to, parts.number.data, parts.number.length, parts.lineEnd);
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
