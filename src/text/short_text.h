// Bounded texts of up to 255 bytes with inline storage, the text type of every
// line, field, name and key the converter handles. Slices, searches, joins,
// insertions and deletions clamp instead of failing, so the line builders can
// use them without checking bounds; single characters and lengths are set
// only within a text.
#pragma once

#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "text/byte_words.h"
#include "text/text_view.h"

namespace nl2veldran {

template <int N>
class ShortText;
template <int N>
void assign(ShortText<N>& dest, TextView value);
template <int N>
void appendUpcased(ShortText<N>& dest, TextView value);
template <int N>
unsigned char charAt(const ShortText<N>& text, int p);
template <int N>
void setCharAt(ShortText<N>& text, int p, unsigned char ch);
template <int N>
void setLength(ShortText<N>& text, int n);
template <int N, class Build>
void buildInPlace(ShortText<N>& text, Build build);

// A text of 0..N bytes stored inline at positions 1..N. Only the cells within
// the length are ever read: every look at a text ends at its length, single
// cells are read and changed through charAt and setCharAt within it, and
// setLength only shortens. So a fresh text leaves its cells unfilled, and a
// copy costs its length, not its capacity: texts are made and copied per line.
template <int N>
class ShortText {
    static_assert(N >= 1 && N <= 255, "a text holds 1 to 255 characters");

public:
    ShortText() : count(0) {}
    ShortText(TextView value) : count(0) { assign(*this, value); }
    ShortText(const ShortText& other) : count(0) { assign(*this, other); }
    ShortText& operator=(const ShortText& other) {
        assign(*this, other);
        return *this;
    }
    template <int M>
    ShortText(const ShortText<M>& other) : count(0) {
        assign(*this, other);
    }

    operator TextView() const { return TextView(cells, count); }
    std::string_view view() const {
        return std::string_view(reinterpret_cast<const char*>(cells), count);
    }

    int length() const { return count; }
    static constexpr int capacity() { return N; }

    // Appends as much of `value` as still fits.
    void append(TextView value) {
        // The usual case apart, so that a literal is copied in its own size;
        // a value that is cut goes byte by byte.
        if (value.length <= N - count) {
            moveBytes(cells + count, value.data, value.length);
            count = static_cast<std::uint8_t>(count + value.length);
            return;
        }
        for (int i = 0; count < N; ++i) cells[count++] = value.data[i];
    }
    void append(unsigned char ch) {
        if (count < N) cells[count++] = ch;
    }

private:
    friend void assign<N>(ShortText<N>& dest, TextView value);
    friend void appendUpcased<N>(ShortText<N>& dest, TextView value);
    friend unsigned char charAt<N>(const ShortText<N>& text, int p);
    friend void setCharAt<N>(ShortText<N>& text, int p, unsigned char ch);
    friend void setLength<N>(ShortText<N>& text, int n);
    template <int M, class Build>
    friend void buildInPlace(ShortText<M>& text, Build build);

    std::uint8_t count;  // 0..N
    // Cells from count on are unspecified: neither filled nor copied.
    unsigned char cells[N];
};

// Working texts, lines and every intermediate result.
using Text = ShortText<255>;

enum class Order { Less, Equal, Greater };

// The result of toInteger: `errorPosition` is 0 on success, else the 1-based
// position where the conversion stopped (length + 1 when a digit was missing).
struct IntegerResult {
    std::int32_t value;
    int errorPosition;
};

// Keeps the first N characters of `value`; cells beyond them stay as they are.
template <int N>
void assign(ShortText<N>& dest, TextView value) {
    int kept = value.length < N ? value.length : N;
    moveBytes(dest.cells, value.data, kept);
    dest.count = static_cast<std::uint8_t>(kept);
}

// Characters from `start` on, at most `count` of them; a start below 1 counts
// from 1, a negative count gives an empty text.
Text slice(TextView text, int start, int count);

// The same characters as slice, looked at in place instead of copied.
inline TextView sliceView(TextView text, int start, int count) {
    if (start < 1) start = 1;
    if (start > text.length || count <= 0) return TextView();
    int available = text.length - start + 1;
    return TextView(text.data + start - 1, count < available ? count : available);
}

// find for patterns of two characters or more.
int findLonger(TextView pattern, TextView text);

// Position of the first occurrence of `pattern` in `text`, or 0. Most searches
// are for one character, on every line, so that case is inline.
inline int find(TextView pattern, TextView text) {
    if (pattern.length != 1) return findLonger(pattern, text);
    const void* hit = std::memchr(text.data, pattern.data[0], static_cast<std::size_t>(text.length));
    return hit == nullptr ? 0 : static_cast<int>(static_cast<const unsigned char*>(hit) - text.data) + 1;
}

// compare for texts of which the shorter has more than 16 characters.
Order compareLonger(TextView a, TextView b);

// Unsigned byte order; a text sorts before every longer text it begins.
// Keys, which the sorted run and the merge compare for every line, are
// short, and compared byte by byte in place: a library call costs more.
inline Order compare(TextView a, TextView b) {
    int shorter = a.length < b.length ? a.length : b.length;
    if (shorter > 16) return compareLonger(a, b);
    if (shorter >= 8) {
        // Keys of one net share their first eight bytes as a rule: those are
        // compared at once, then the last eight of the shorter length, which
        // overlap them; the first that differs is found in the XOR.
        int from = 0;
        std::uint64_t differ = wordAt(a.data) ^ wordAt(b.data);
        if (differ == 0) {
            from = shorter - 8;
            differ = wordAt(a.data + from) ^ wordAt(b.data + from);
        }
        if (differ != 0) {
            int at = from + std::countr_zero(differ) / 8;
            return a.data[at] < b.data[at] ? Order::Less : Order::Greater;
        }
    } else {
        for (int i = 0; i < shorter; ++i) {
            if (a.data[i] != b.data[i]) return a.data[i] < b.data[i] ? Order::Less : Order::Greater;
        }
    }
    if (a.length < b.length) return Order::Less;
    if (a.length > b.length) return Order::Greater;
    return Order::Equal;
}

// Nets, nodes and keywords are compared for every line: up to eight bytes
// go in place, where a library call costs more, as two pieces of fixed size
// that cover them (overlapping where the length is not twice a piece).
inline bool equals(TextView a, TextView b) {
    if (a.length != b.length) return false;
    int n = a.length;
    if (n >= 4 && n <= 8) {
        std::uint32_t a1, a2, b1, b2;
        std::memcpy(&a1, a.data, 4);
        std::memcpy(&a2, a.data + n - 4, 4);
        std::memcpy(&b1, b.data, 4);
        std::memcpy(&b2, b.data + n - 4, 4);
        return ((a1 ^ b1) | (a2 ^ b2)) == 0;
    }
    if (n < 4) {
        if (n == 0) return true;
        return ((a.data[0] ^ b.data[0]) | (a.data[n / 2] ^ b.data[n / 2]) | (a.data[n - 1] ^ b.data[n - 1])) == 0;
    }
    return std::memcmp(a.data, b.data, static_cast<std::size_t>(n)) == 0;
}

// The text with a..z capitalised.
Text upcased(TextView text);

// Appends as much of `value` as fits, with a..z capitalised: every map line
// carries a location in capitals.
template <int N>
void appendUpcased(ShortText<N>& dest, TextView value) {
    int kept = value.length < N - dest.count ? value.length : N - dest.count;
    upcaseBytes(dest.cells + dest.count, value.data, kept);
    dest.count = static_cast<std::uint8_t>(dest.count + kept);
}

// True when `text` begins with `prefix`.
inline bool startsWith(TextView text, TextView prefix) {
    return text.length >= prefix.length &&
           (prefix.length == 0 || std::memcmp(text.data, prefix.data, static_cast<std::size_t>(prefix.length)) == 0);
}

// Appends the parts in order, as much as fits.
template <int N>
void appendAll(ShortText<N>& dest, std::initializer_list<TextView> parts) {
    for (TextView part : parts) dest.append(part);
}

// The parts joined left to right, keeping the first 255 characters: the
// concatenation of any number of texts.
Text join(std::initializer_list<TextView> parts);

// Decimal, or hexadecimal after '$', with optional leading blanks and sign.
IntegerResult toInteger(TextView text);

// Puts `source` in front of position `position` of `text`, cut at N.
template <int N>
void insertAt(TextView source, ShortText<N>& text, int position) {
    Text joined(sliceView(text, 1, position - 1));
    joined.append(source);
    joined.append(sliceView(text, position, 255));
    assign(text, joined);
}

// Removes the positions position..position+count-1 that lie within the text.
template <int N>
void deleteAt(ShortText<N>& text, int position, int count) {
    if (count <= 0) return;
    Text joined(sliceView(text, 1, position - 1));
    joined.append(sliceView(text, position + count, 255));
    assign(text, joined);
}

// Cuts `text` to its first `n` characters, 0 <= n <= its length; the cells
// beyond stay as they are.
template <int N>
void setLength(ShortText<N>& text, int n) {
    assert(n >= 0 && n <= text.count && "a text is only ever shortened");
    text.count = static_cast<std::uint8_t>(n);
}

// Makes `text` the first n bytes that `build` stores into its N cells, n being
// what `build` returns. For a value put together in a few stores of fixed
// size: put together elsewhere and copied in, it would be read back by loads
// that span those stores, which the processor cannot serve from them.
template <int N, class Build>
void buildInPlace(ShortText<N>& text, Build build) {
    int n = build(text.cells);
    assert(n >= 0 && n <= N && "a text holds at most its capacity");
    text.count = static_cast<std::uint8_t>(n);
}

// The character at position p, 1 <= p <= the length.
template <int N>
unsigned char charAt(const ShortText<N>& text, int p) {
    assert(p >= 1 && p <= text.count && "a position within the text");
    return text.cells[p - 1];
}

// Replaces the character at position p, 1 <= p <= the length.
template <int N>
void setCharAt(ShortText<N>& text, int p, unsigned char ch) {
    assert(p >= 1 && p <= text.count && "a position within the text");
    text.cells[p - 1] = ch;
}

}  // namespace nl2veldran
