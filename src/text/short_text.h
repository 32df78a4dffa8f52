// Bounded texts of up to 255 bytes with inline storage, the text type of every
// line, field, name and key the converter handles. Every operation clamps
// instead of failing, so the line builders can slice and search without
// checking bounds.
#pragma once

#include <bit>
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

// The eight bytes at `bytes` as one word, the first byte in the lowest bits
// whatever the machine's byte order.
inline std::uint64_t wordAt(const unsigned char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::big) {
        std::uint64_t reversed = 0;
        for (int i = 0; i < 8; ++i, word >>= 8) reversed = (reversed << 8) | (word & 0xFF);
        word = reversed;
    }
    return word;
}

// moveBytes for more than 64 bytes. Out of line, so that the compiler calls
// the library for them instead of putting a string instruction in its place,
// which is slow to start.
void moveLongBytes(unsigned char* to, const unsigned char* from, int count);

// Copies `count` bytes (0..255) from `from` to `to`; the two may overlap.
// Most texts copied are a field or a map line, a few to 55 bytes long, where
// a library call or a string instruction costs more than the bytes: up to 64
// are moved in at most four loads and four stores of fixed size, each within
// the `count` bytes, all loads before the stores.
inline void moveBytes(unsigned char* to, const unsigned char* from, int count) {
    struct Sixteen {
        unsigned char bytes[16];
    };
    if (count > 64) {
        moveLongBytes(to, from, count);
    } else if (count > 16) {
        // Four pieces of 16 that cover every length from 17 to 64, placed
        // without a branch on the length, so lines of any of these lengths
        // take the same path.
        int second = count - 16 < 16 ? count - 16 : 16;
        int third = count - 32 > 0 ? count - 32 : 0;
        Sixteen first, middle, nearEnd, last;
        std::memcpy(&first, from, 16);
        std::memcpy(&middle, from + second, 16);
        std::memcpy(&nearEnd, from + third, 16);
        std::memcpy(&last, from + count - 16, 16);
        std::memcpy(to, &first, 16);
        std::memcpy(to + second, &middle, 16);
        std::memcpy(to + third, &nearEnd, 16);
        std::memcpy(to + count - 16, &last, 16);
    } else if (count >= 8) {
        std::uint64_t head, tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + count - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + count - 8, &tail, 8);
    } else if (count >= 4) {
        std::uint32_t head, tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + count - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + count - 4, &tail, 4);
    } else if (count > 0) {
        unsigned char first = from[0], middle = from[count / 2], last = from[count - 1];
        to[0] = first;
        to[count / 2] = middle;
        to[count - 1] = last;
    }
}

// a..z become A..Z; every other byte is returned unchanged.
inline unsigned char upcase(unsigned char ch) {
    return (ch >= 'a' && ch <= 'z') ? static_cast<unsigned char>(ch - 32) : ch;
}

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
        moveBytes(cells, value.data, kept);
        count = static_cast<std::uint8_t>(kept);
    }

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

    // Appends as much of `value` as fits, with a..z capitalised. Every map
    // line carries a location in capitals: eight bytes are capitalised at a
    // time, the last eight of a longer value once more, which changes
    // nothing, and no byte outside `value` and the kept cells is touched.
    void appendUpcased(TextView value) {
        int kept = value.length < N - count ? value.length : N - count;
        unsigned char* to = cells + count;
        if (kept < 8) {
            for (int i = 0; i < kept; ++i) to[i] = upcase(value.data[i]);
        } else {
            for (int start = 0; start < kept; start += 8) {
                int base = start + 8 <= kept ? start : kept - 8;
                std::uint64_t word;
                std::memcpy(&word, value.data + base, 8);
                word = upcaseEight(word);
                std::memcpy(to + base, &word, 8);
            }
        }
        count = static_cast<std::uint8_t>(count + kept);
    }

private:
    // a..z capitalised in each byte of `word`, in any byte order: a byte
    // below 128 whose low seven bits reach 'a' but not '{' loses its 0x20
    // bit. Low seven bits plus 0x1F or 0x05 never carry out of their byte.
    static std::uint64_t upcaseEight(std::uint64_t word) {
        constexpr std::uint64_t EveryByte = 0x0101010101010101u;
        std::uint64_t low = word & (EveryByte * 0x7F);
        std::uint64_t fromA = low + EveryByte * (0x80 - 'a');
        std::uint64_t pastZ = low + EveryByte * (0x80 - 'z' - 1);
        std::uint64_t lower = fromA & ~pastZ & ~word & (EveryByte * 0x80);
        return word ^ (lower >> 2);
    }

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

// Appends `text` to `dest` with a..z capitalised, as much as fits.
template <int N>
void appendUpcased(ShortText<N>& dest, TextView text) {
    dest.appendUpcased(text);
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
