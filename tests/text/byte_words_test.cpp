#include "text/byte_words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace nl2veldran;
using namespace nl2veldran::byte_words_detail;

namespace {

// The helpers byte by byte, as they would be written without words.

std::uint64_t plainWordAt(const unsigned char* bytes) {
    std::uint64_t word = 0;
    for (int i = 0; i < 8; ++i) word |= std::uint64_t{bytes[i]} << (8 * i);
    return word;
}

// The word of eight bytes in the machine's order, as upcaseEight takes it.
std::uint64_t nativeWord(const unsigned char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, 8);
    return word;
}

std::uint64_t plainUpcaseEight(std::uint64_t word) {
    unsigned char bytes[8];
    std::memcpy(bytes, &word, 8);
    for (unsigned char& b : bytes) b = (b >= 'a' && b <= 'z') ? static_cast<unsigned char>(b - 32) : b;
    return nativeWord(bytes);
}

std::uint64_t plainTopBitsEqualTo(std::uint64_t word, unsigned char ch) {
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) {
        if (((word >> (8 * i)) & 0xFF) == ch) bits |= std::uint64_t{0x80} << (8 * i);
    }
    return bits;
}

std::uint64_t plainGathered(std::uint64_t topBits) {
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= ((topBits >> (8 * i + 7)) & 1) << i;
    return bits;
}

std::uint64_t plainBytePositions(TextView text, unsigned char ch) {
    std::uint64_t bits = 0;
    for (int i = 0; i < text.length && i < 64; ++i) bits |= std::uint64_t{text.data[i] == ch} << i;
    return bits;
}

bool plainHoldsByte(TextView text, unsigned char ch) {
    for (int i = 0; i < text.length; ++i) {
        if (text.data[i] == ch) return true;
    }
    return false;
}

// Bytes that sit at the very end of their own allocation, so that a read
// past them is an AddressSanitizer report, and at its start, so that a read
// before them is one too.
struct ExactBytes {
    explicit ExactBytes(const std::vector<unsigned char>& bytes)
        : size(bytes.size()), storage(new unsigned char[bytes.size()]) {
        if (size > 0) std::memcpy(storage.get(), bytes.data(), size);
    }
    TextView view() const { return TextView(storage.get(), static_cast<int>(size)); }
    std::size_t size;
    std::unique_ptr<unsigned char[]> storage;
};

std::vector<unsigned char> randomBytes(std::mt19937& random, int count, const std::string& alphabet = "") {
    std::vector<unsigned char> bytes(static_cast<std::size_t>(count));
    for (unsigned char& b : bytes) {
        b = alphabet.empty() ? static_cast<unsigned char>(random())
                             : static_cast<unsigned char>(alphabet[random() % alphabet.size()]);
    }
    return bytes;
}

std::string shown(const unsigned char* bytes, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += std::to_string(bytes[i]) + (i + 1 < count ? " " : "");
    return text;
}

TEST(ByteWords, WordAtPutsTheFirstByteLowestOnEveryMachine) {
    const unsigned char bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0xFF, 0x80};
    EXPECT_EQ(wordAt(bytes), 0x0807060504030201u);
    EXPECT_EQ(wordAt(bytes + 2), 0x80FF080706050403u);  // an unaligned start

    std::mt19937 random(8);
    for (int i = 0; i < 2000; ++i) {
        ExactBytes exact(randomBytes(random, 8 + int(random() % 8)));
        int at = int(exact.size) - 8 - int(random() % (exact.size - 7));
        if (i % 2 == 0) at = int(exact.size) - 8;  // the last eight bytes of the buffer
        ASSERT_EQ(wordAt(exact.storage.get() + at), plainWordAt(exact.storage.get() + at)) << "at " << at;
    }
}

// Every count from 0 to 255, between separate buffers and within one buffer
// both ways, at unaligned places, with the bytes around the destination
// watched and the source at the very end of its allocation.
TEST(ByteWords, MoveBytesCopiesExactlyTheCountBytesAlsoWhenThePlacesOverlap) {
    std::mt19937 random(255);
    for (int count = 0; count <= 255; ++count) {
        SCOPED_TRACE(count);
        for (int shift = 0; shift < 8; ++shift) {
            ExactBytes from(randomBytes(random, count + shift));
            std::vector<unsigned char> to = randomBytes(random, count + 32);
            std::vector<unsigned char> expected = to;
            const unsigned char* source = from.storage.get() + shift;
            std::memcpy(expected.data() + 16 - shift, source, static_cast<std::size_t>(count));
            moveBytes(to.data() + 16 - shift, source, count);
            ASSERT_EQ(to, expected) << "separate buffers, source at " << shift;
        }
        for (int distance : {-40, -17, -9, -8, -3, -1, 0, 1, 2, 7, 8, 15, 16, 33, 64}) {
            std::vector<unsigned char> buffer = randomBytes(random, count + 200);
            std::vector<unsigned char> expected = buffer;
            int from = 80 + count % 5, to = from + distance;
            std::vector<unsigned char> moved(expected.begin() + from, expected.begin() + from + count);
            std::copy(moved.begin(), moved.end(), expected.begin() + to);
            moveBytes(buffer.data() + to, buffer.data() + from, count);
            ASSERT_EQ(buffer, expected) << "within one buffer, " << distance << " bytes apart";
        }
    }
}

TEST(ByteWords, UpcaseEightCapitalisesEachByteAsUpcaseDoes) {
    // Every byte value at every place of the word, among neighbours that
    // would catch a carry or borrow crossing from one byte into the next.
    const unsigned char neighbours[] = {'a', 'z', '`', '{', 0x00, 0x7F, 0x80, 0xE1, 0xFA, 0xFF};
    for (unsigned char around : neighbours) {
        for (int place = 0; place < 8; ++place) {
            for (int value = 0; value < 256; ++value) {
                unsigned char bytes[8];
                std::memset(bytes, around, 8);
                bytes[place] = static_cast<unsigned char>(value);
                std::uint64_t word = nativeWord(bytes);
                ASSERT_EQ(upcaseEight(word), plainUpcaseEight(word))
                    << "byte " << value << " at " << place << " among " << int(around);
            }
        }
    }
    std::mt19937_64 random(26);
    for (int i = 0; i < 100000; ++i) {
        std::uint64_t word = random();
        ASSERT_EQ(upcaseEight(word), plainUpcaseEight(word)) << std::hex << word;
    }
}

TEST(ByteWords, UpcaseBytesWritesTheCapitalsOfExactlyTheCountBytes) {
    struct Row {
        const char* in;
        const char* out;
    };
    const Row rows[] = {
        {"", ""},
        {"a", "A"},
        {"m\xFCnchen", "M\xFCNCHEN"},            // seven: byte by byte
        {"musterst", "MUSTERST"},                // one word
        {"musterstadt-ost 1", "MUSTERSTADT-OST 1"},  // the last word overlaps the one before
        {"`az{@AZ[\x80\xE1\xFF", "`AZ{@AZ[\x80\xE1\xFF"},
    };
    for (const Row& row : rows) {
        std::string in = row.in;
        std::string out(in.size(), '?');
        upcaseBytes(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(in.data()),
                    int(in.size()));
        EXPECT_EQ(out, row.out);
    }

    // Counts around the words, at unaligned places, the source at the end of
    // its allocation, the bytes around the destination watched; and in place.
    std::mt19937 random(122);
    const std::string letters = "aazz`{AZ@[09 -\x80\xE1\xFA\xFF";
    for (int count = 0; count <= 80; ++count) {
        for (int i = 0; i < 64; ++i) {
            int shift = i % 8;
            ExactBytes from(randomBytes(random, count + shift, letters));
            const unsigned char* source = from.storage.get() + shift;
            std::vector<unsigned char> to = randomBytes(random, count + 32);
            std::vector<unsigned char> expected = to;
            for (int j = 0; j < count; ++j) expected[std::size_t(16 + i % 5 + j)] = upcase(source[j]);
            upcaseBytes(to.data() + 16 + i % 5, source, count);
            ASSERT_EQ(to, expected) << shown(source, count);

            std::vector<unsigned char> inPlace(source, source + count);
            std::vector<unsigned char> capitals(expected.begin() + 16 + i % 5, expected.begin() + 16 + i % 5 + count);
            upcaseBytes(inPlace.data(), inPlace.data(), count);
            ASSERT_EQ(inPlace, capitals) << "in place: " << shown(source, count);
        }
    }
}

TEST(ByteWords, TopBitsEqualToMarksTheEqualBytesOnly) {
    // The bytes that differ from `ch` in one bit, the top bit or the low
    // seven, are where a carry into the top bit would go wrong.
    std::mt19937_64 random(7);
    const unsigned char targets[] = {0x00, ',', '-', '(', 0x7F, 0x80, 0xFE, 0xFF};
    for (unsigned char ch : targets) {
        const unsigned char near[] = {ch,
                                      static_cast<unsigned char>(ch ^ 0x80),
                                      static_cast<unsigned char>(ch ^ 0x01),
                                      static_cast<unsigned char>(ch ^ 0x7F),
                                      static_cast<unsigned char>(ch ^ 0xFF),
                                      static_cast<unsigned char>(ch + 1),
                                      static_cast<unsigned char>(ch - 1)};
        for (int i = 0; i < 20000; ++i) {
            unsigned char bytes[8];
            for (unsigned char& b : bytes) b = i % 4 == 0 ? static_cast<unsigned char>(random()) : near[random() % 7];
            std::uint64_t word = plainWordAt(bytes);
            ASSERT_EQ(topBitsEqualTo(word, ch), plainTopBitsEqualTo(word, ch))
                << "byte " << int(ch) << " in " << shown(bytes, 8);
        }
    }
}

TEST(ByteWords, GatheredMovesEachTopBitToItsPlace) {
    for (int mask = 0; mask < 256; ++mask) {
        std::uint64_t topBits = 0;
        for (int i = 0; i < 8; ++i) topBits |= std::uint64_t((mask >> i) & 1) << (8 * i + 7);
        ASSERT_EQ(gathered(topBits), plainGathered(topBits)) << mask;
        ASSERT_EQ(gathered(topBits), std::uint64_t(mask));
    }
}

struct PositionsRow {
    std::string text;
    unsigned char ch;
    std::uint64_t bits;
};

TEST(ByteWords, BytePositionsAndHoldsByteSeeTheTextAndNothingElse) {
    const PositionsRow rows[] = {
        {"", ',', 0},
        {",", ',', 1},
        {"a,b,,c", ',', 0x1A},                         // shorter than a word
        {",bcdefg,", ',', 0x81},                      // one word, hits at both ends
        {"2:2401/17.5)", '/', 1u << 6},               // the last word overlaps the one before
        {std::string(63, 'x') + ",,", ',', 1ull << 63},  // only the first 64 bytes count
        {std::string(64, 'x') + ",", ',', 0},
        {std::string("\0a\0", 3), '\0', 0x5},
        {"\x80\xFF\x7F", 0xFF, 0x2},
    };
    for (const PositionsRow& row : rows) {
        TextView text(row.text);
        EXPECT_EQ(bytePositions(text, row.ch), row.bits) << row.text;
        EXPECT_EQ(holdsByte(text, row.ch), plainHoldsByte(text, row.ch)) << row.text;
    }

    // Random texts of every length to past 64, at unaligned places, with the
    // byte looked for right in front of and behind them, where it must not
    // be seen; on their own they end their allocation.
    std::mt19937 random(64);
    const std::string alphabet = ",,--(2.)/ax\x80\xFF";
    for (int length = 0; length <= 100; ++length) {
        for (int i = 0; i < 300; ++i) {
            unsigned char ch = static_cast<unsigned char>(alphabet[random() % alphabet.size()]);
            std::vector<unsigned char> bytes = randomBytes(random, length, i % 3 == 0 ? "" : alphabet);
            ExactBytes exact(bytes);
            std::vector<unsigned char> framed(std::size_t(i % 8), ch);
            framed.insert(framed.end(), bytes.begin(), bytes.end());
            framed.insert(framed.end(), 8, ch);
            const TextView views[] = {exact.view(), TextView(framed.data() + i % 8, length)};
            for (TextView text : views) {
                ASSERT_EQ(bytePositions(text, ch), plainBytePositions(text, ch)) << shown(text.data, length);
                ASSERT_EQ(holdsByte(text, ch), plainHoldsByte(text, ch)) << shown(text.data, length);
            }
        }
    }
}

TEST(ByteWords, LowestBit) {
    const struct {
        std::uint64_t bits;
        int lowest;
    } rows[] = {{1, 0}, {0x1A, 1}, {1ull << 63, 63}, {~0ull, 0}, {0, 64}};
    for (const auto& row : rows) EXPECT_EQ(lowestBit(row.bits), row.lowest) << std::hex << row.bits;
}

}  // namespace
