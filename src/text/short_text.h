// Bounded texts of up to 255 bytes with inline storage, the text type of every
// line, field, name and key the converter handles. Every operation clamps
// instead of failing, so the line builders can slice and search without
// checking bounds.
#pragma once

#include <cassert>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>

namespace nl2veldran {

inline constexpr unsigned char noCharacters[1] = {0};

// A read-only look at characters 1..length of any text or literal. Every
// operation below takes its inputs this way, so texts of all capacities mix.
struct TextView {
    const unsigned char* data = noCharacters;  // never null, so memchr and memcmp stay defined
    int length = 0;

    TextView() = default;
    TextView(const unsigned char* chars, int count) : data(chars), length(count) {}
    TextView(const char* literal)
        : data(reinterpret_cast<const unsigned char*>(literal)),
          length(static_cast<int>(std::strlen(literal))) {}
    TextView(std::string_view chars)
        : data(reinterpret_cast<const unsigned char*>(chars.data())), length(static_cast<int>(chars.size())) {}
};

template <int N>
class ShortText;
template <int N>
unsigned char charAt(const ShortText<N>& text, int p);
template <int N>
void setCharAt(ShortText<N>& text, int p, unsigned char ch);
template <int N>
void setLength(ShortText<N>& text, int n);

// A text of 0..N bytes stored inline at positions 1..N. Cells beyond the length
// keep what was last stored in them. A default-constructed text is empty and
// zero-filled; one built from a value or copied holds only that value's
// characters, its other cells unspecified, since texts are copied per line and
// a copy should cost its length. Single cells are read and changed through
// charAt and setCharAt only.
template <int N>
class ShortText {
    static_assert(N >= 1 && N <= 255, "a text holds 1 to 255 characters");

public:
    ShortText() : count(0) { std::memset(cells, 0, N); }
    ShortText(TextView value) : count(0) { store(value); }
    ShortText(const ShortText& other) : count(0) { store(other); }
    ShortText& operator=(const ShortText& other) {
        store(other);
        return *this;
    }
    template <int M>
    ShortText(const ShortText<M>& other) : count(0) {
        store(other);
    }

    operator TextView() const { return TextView(cells, count); }
    std::string_view view() const {
        return std::string_view(reinterpret_cast<const char*>(cells), count);
    }

    int length() const { return count; }
    static constexpr int capacity() { return N; }

    // Keeps the first N characters of `value`; cells beyond them stay as they are.
    void store(TextView value) {
        int kept = value.length < N ? value.length : N;
        if (kept > 0) std::memmove(cells, value.data, static_cast<std::size_t>(kept));
        count = static_cast<std::uint8_t>(kept);
    }

    // Appends as much of `value` as still fits.
    void append(TextView value) {
        int kept = value.length < N - count ? value.length : N - count;
        if (kept > 0) std::memcpy(cells + count, value.data, static_cast<std::size_t>(kept));
        count = static_cast<std::uint8_t>(count + kept);
    }
    void append(unsigned char ch) {
        if (count < N) cells[count++] = ch;
    }

private:
    friend unsigned char charAt<N>(const ShortText<N>& text, int p);
    friend void setCharAt<N>(ShortText<N>& text, int p, unsigned char ch);
    friend void setLength<N>(ShortText<N>& text, int n);

    std::uint8_t count;  // 0..N
    // Left uninitialised on copies: only the characters in use are copied.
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

template <int N>
void assign(ShortText<N>& dest, TextView value) {
    dest.store(value);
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

// `a` followed by as much of `b` as fits in 255 characters.
Text concat(TextView a, TextView b);

// Unsigned byte order; a text sorts before every longer text it begins.
Order compare(TextView a, TextView b);

inline bool equals(TextView a, TextView b) {
    return a.length == b.length &&
           (a.length == 0 || std::memcmp(a.data, b.data, static_cast<std::size_t>(a.length)) == 0);
}

// a..z become A..Z; every other byte is returned unchanged.
inline unsigned char upcase(unsigned char ch) {
    return (ch >= 'a' && ch <= 'z') ? static_cast<unsigned char>(ch - 32) : ch;
}

// The text with a..z capitalised.
Text upcased(TextView text);

// Appends `text` to `dest` with a..z capitalised, as much as fits.
template <int N>
void appendUpcased(ShortText<N>& dest, TextView text) {
    for (int i = 0; i < text.length; ++i) dest.append(upcase(text.data[i]));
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

// The parts joined left to right, keeping the first 255 characters.
Text join(std::initializer_list<TextView> parts);

// Decimal, or hexadecimal after '$', with optional leading blanks and sign.
IntegerResult toInteger(TextView text);

// Puts `source` in front of position `position` of `text`, cut at N.
template <int N>
void insertAt(TextView source, ShortText<N>& text, int position) {
    Text joined(sliceView(text, 1, position - 1));
    joined.append(source);
    joined.append(sliceView(text, position, 255));
    text.store(joined);
}

// Removes the positions position..position+count-1 that lie within the text.
template <int N>
void deleteAt(ShortText<N>& text, int position, int count) {
    if (count <= 0) return;
    Text joined(sliceView(text, 1, position - 1));
    joined.append(sliceView(text, position + count, 255));
    text.store(joined);
}

// Sets the length modulo 256 without touching the cells (-1 becomes 255).
// Texts of smaller capacity never show more than their own cells. Lengthening
// shows what the cells last held; on a text built from a value or copied those
// cells are unspecified, so the converter only ever shortens.
template <int N>
void setLength(ShortText<N>& text, int n) {
    int length = n & 0xFF;
    text.count = static_cast<std::uint8_t>(length > N ? N : length);
}

// Position 0 reads the length as a character; 1..N read the cell, also beyond
// the length.
template <int N>
unsigned char charAt(const ShortText<N>& text, int p) {
    assert(p >= 0 && p <= N && "a position within the text's storage");
    if (p == 0) return text.count;
    return text.cells[p - 1];
}

// Position 0 sets the length to the code of `ch`; 1..N write the cell and
// leave the length alone.
template <int N>
void setCharAt(ShortText<N>& text, int p, unsigned char ch) {
    assert(p >= 0 && p <= N && "a position within the text's storage");
    if (p == 0) {
        setLength(text, ch);
    } else {
        text.cells[p - 1] = ch;
    }
}

}  // namespace nl2veldran
