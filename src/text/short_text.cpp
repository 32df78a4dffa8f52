/*
 * Does the heavier work of the text operations on borrowed views, leaving the input unchanged.
 * Slices, joins and capitalised copies are built in a fresh Text and silently cut at 255 bytes.
 * The inline find and compare settle their common cases themselves and hand the rest here. Number
 * reading reports failure through a position in its result, to be tested before the value is used.
 */
#include "text/short_text.h"

#include <algorithm>

namespace nl2veldran {

Text slice(TextView text, int start, int count) { return Text(sliceView(text, start, count)); }

int findLonger(TextView pattern, TextView text) {
    // An empty pattern is found at 1 in a filled text but at 0 in an empty one, so the order of
    // these tests matters. Past them, pattern.data[0] exists and the last possible start lies
    // within the text.
    if (text.length == 0) return 0;
    if (pattern.length == 0) return 1;
    if (pattern.length > text.length) return 0;
    const unsigned char* from = text.data;
    const unsigned char* last = text.data + (text.length - pattern.length);
    while (from <= last) {
        auto hit = static_cast<const unsigned char*>(
            std::memchr(from, pattern.data[0], static_cast<std::size_t>(last - from + 1)));
        if (hit == nullptr) return 0;
        int matched = 1;
        while (matched < pattern.length && hit[matched] == pattern.data[matched]) ++matched;
        if (matched == pattern.length) return static_cast<int>(hit - text.data) + 1;
        // Resuming one past the hit keeps overlapping starts: "aab" in "aaab" fails at 1 and is
        // found at 2.
        from = hit + 1;
    }
    return 0;
}

Text join(std::initializer_list<TextView> parts) {
    Text result;
    appendAll(result, parts);
    return result;
}

Text upcased(TextView text) {
    Text result;
    appendUpcased(result, text);
    return result;
}

Order compareLonger(TextView a, TextView b) {
    int shorter = std::min(a.length, b.length);
    int bytes = shorter == 0 ? 0 : std::memcmp(a.data, b.data, static_cast<std::size_t>(shorter));
    if (bytes < 0) return Order::Less;
    if (bytes > 0) return Order::Greater;
    if (a.length < b.length) return Order::Less;
    if (a.length > b.length) return Order::Greater;
    return Order::Equal;
}

namespace {

int hexDigit(unsigned char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    return -1;
}

IntegerResult failAt(int position) { return IntegerResult{0, position}; }

}  // namespace

IntegerResult toInteger(TextView text) {
    int p = 0;  // 0-based index of the next character
    while (p < text.length && text.data[p] == ' ') ++p;
    if (p == text.length) return failAt(p + 1);
    bool negative = false;
    if (text.data[p] == '+' || text.data[p] == '-') {
        negative = text.data[p] == '-';
        ++p;
        if (p == text.length) return failAt(p + 1);
    }
    std::uint32_t value = 0;
    if (text.data[p] == '$') {
        ++p;
        if (p == text.length) return failAt(p + 1);
        for (; p < text.length; ++p) {
            int digit = hexDigit(text.data[p]);
            if (digit < 0) return failAt(p + 1);
            // Leading zeros cost nothing; a ninth significant digit fails.
            if (value > 0x0FFFFFFFu) return failAt(p + 1);
            value = value * 16 + static_cast<std::uint32_t>(digit);
        }
    } else {
        for (; p < text.length; ++p) {
            unsigned char ch = text.data[p];
            if (ch < '0' || ch > '9') return failAt(p + 1);
            std::uint32_t digit = ch - '0';
            // Tested before multiplying: after 214748364 a 7 still fits, while an 8 fails at its
            // own position. The sign plays no part, so decimal -2147483648 is refused.
            if (value > (2147483647u - digit) / 10) return failAt(p + 1);
            value = value * 10 + digit;
        }
    }
    // A hexadecimal value with its top bit set reads as two's complement.
    std::int32_t signedValue = static_cast<std::int32_t>(value);
    // Unsigned negation wraps, so "-$80000000" gives -2147483648.
    if (negative) signedValue = static_cast<std::int32_t>(0u - value);
    return IntegerResult{signedValue, 0};
}

}  // namespace nl2veldran
