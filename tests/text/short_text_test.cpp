/*
 * Checks the fixed-capacity text type and its free functions against expected results written out
 * by hand or computed with std::string. Positions count from 1, and 0 means "not found" or "no
 * error". Text that does not fit is cut at the capacity, which is 255 characters for Text, and no
 * error is reported. The table-driven tests run one loop over rows of inputs and print the failing
 * call. Three small helpers supply test texts and turn views back into strings; the tests share no
 * state and can run in any order.
 */
#include "text/short_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>

using namespace nl2veldran;

namespace {

// The explicit length keeps NUL bytes, so a stray or missing byte shows up in the comparison.
std::string bytes(TextView text) { return std::string(reinterpret_cast<const char*>(text.data), text.length); }

// Strings of any bytes, NUL included, as texts.
TextView sv(const std::string& s) { return TextView(std::string_view(s)); }

// The alphabet repeats after 26 characters, so letters(28) ends in "ab". A shorter result is a
// prefix of a longer one with the same start, which the expected values below rely on.
std::string letters(int count, char first = 'a') {
    std::string result;
    for (int i = 0; i < count; ++i) result += static_cast<char>(first + i % 26);
    return result;
}

TEST(ShortText, AssignmentKeepsTheFirstCapacityCharacters) {
    ShortText<4> net;
    assign(net, "ABCDEFG");
    EXPECT_EQ(net.view(), "ABCD");

    ShortText<55> line;
    std::string mapLine = letters(70);
    assign(line, sv(mapLine));
    EXPECT_EQ(line.view(), mapLine.substr(0, 55));

    // Converting between capacities cuts in the same way.
    Text field("240199");
    ShortText<4> converted(field);
    EXPECT_EQ(converted.view(), "2401");
}

// Texts are copied in pieces of fixed size that overlap one another; every
// length, appended or assigned, and a text assigned a later part of itself,
// must come out whole.
TEST(ShortText, CopiesOfEveryLengthComeOutWhole) {
    // 255 characters fill a Text completely, so the loop covers every length from empty to full.
    const std::string source = letters(255);
    for (int n = 0; n <= 255; ++n) {
        SCOPED_TRACE(n);
        Text copy(sv(source.substr(0, n)));
        EXPECT_EQ(bytes(copy), source.substr(0, n));
        Text grown("ab");
        grown.append(sv(source.substr(0, n)));
        // With the two letters in front, n = 253 just fills the text; 254 and 255 lose one and two
        // characters.
        EXPECT_EQ(bytes(grown), ("ab" + source).substr(0, n + 2 < 255 ? n + 2 : 255));
        Text self(sv(source));
        // Source and destination overlap here, so a copy must not overwrite bytes it has yet to
        // read. Position 4 is index 3 of the std::string, and above n = 252 both sides stop at the
        // end of the text.
        assign(self, sliceView(self, 4, n));
        EXPECT_EQ(bytes(self), source.substr(3, n));
    }
}

TEST(ShortText, CopiesAreIndependentValues) {
    Text original("ABC");
    Text copy = original;
    setCharAt(copy, 1, 'X');
    // The text being assigned is also a part of the join: "XBC" and "D" must give "XBCD".
    assign(copy, join({copy, "D"}));
    EXPECT_EQ(original.view(), "ABC");
    EXPECT_EQ(copy.view(), "XBCD");
}

TEST(ShortText, FreshTextIsEmpty) {
    // Built over dirty memory, as a local on a used stack would be.
    alignas(Text) unsigned char raw[sizeof(Text)];
    std::memset(raw, 0xAA, sizeof raw);
    // Without parentheses this is default initialisation, so whatever the constructor leaves unset
    // keeps its 0xAA bytes. Writing Text() could zero the memory first and hide an unset length.
    Text* fresh = new (raw) Text;
    EXPECT_EQ(bytes(*fresh), "");
    fresh->append("ab");
    EXPECT_EQ(bytes(*fresh), "ab");
    // The storage is a local array, so the destructor is called by hand and nothing is freed.
    fresh->~Text();
}

struct SliceCase {
    const char* text;
    int start;
    int count;
    const char* expected;
};

// A start below 1 is moved to 1 and the count stays whole: start -5 with count 2 still gives "AB".
// deleteAt treats such positions differently.
TEST(ShortText, SliceClampsStartAndCount) {
    const SliceCase cases[] = {
        {"HOST,2401,Musterstadt", 6, 4, "2401"},
        {"ABC", 0, 2, "AB"},
        {"ABC", -5, 2, "AB"},
        {"ABC", 4, 1, ""},
        {"ABC", 2, -1, ""},
        {"ABC", 2, 0, ""},
        {"ABC", 2, 255, "BC"},
        {"ABC", 3, 1, "C"},
        {"", 1, 5, ""},
    };
    for (const SliceCase& c : cases) {
        EXPECT_EQ(slice(c.text, c.start, c.count).view(), c.expected)
            << "slice(\"" << c.text << "\", " << c.start << ", " << c.count << ")";
    }
}

struct FindCase {
    const char* pattern;
    const char* text;
    int expected;
};

// The pattern comes first, then the text. An empty pattern is found at 1 in "ABC", but gives 0 in
// an empty text.
TEST(ShortText, FindGivesTheFirstPositionOrZero) {
    const FindCase cases[] = {
        {",", "X,Y,Z", 2},
        {"X", "ABC", 0},
        {"ABCD", "ABC", 0},
        {"", "ABC", 1},
        {"", "", 0},
        {"A", "", 0},
        {"ABC", "ABC", 1},
        {"C", "ABC", 3},
        {"BC", "ABABC", 4},   // a false start before the match
        {"a", "ABC", 0},      // case-sensitive
        {"AB", "AAB", 2},
    };
    for (const FindCase& c : cases) {
        EXPECT_EQ(find(c.pattern, c.text), c.expected) << "find(\"" << c.pattern << "\", \"" << c.text << "\")";
    }
}

TEST(ShortText, FindComparesBytesAbove127AndZero) {
    // Arrays with explicit lengths are used because a NUL-terminated string would end at the zero
    // byte.
    const unsigned char text[] = {'A', 0, 0xE4, 'B'};
    const unsigned char pattern[] = {0, 0xE4};
    EXPECT_EQ(find(TextView(pattern, 2), TextView(text, 4)), 2);
}

TEST(ShortText, JoinKeepsTheFirst255Characters) {
    std::string a = letters(200, 'a');
    std::string b = letters(100, 'A');
    Text joined = join({sv(a), sv(b)});
    EXPECT_EQ(joined.view(), a + b.substr(0, 55));

    ShortText<55> line;
    assign(line, joined);
    EXPECT_EQ(line.view(), a.substr(0, 55));

    // The first two parts already exceed 255 characters, so nothing of "tail" may appear.
    Text chained = join({sv(a), sv(b), "tail"});
    EXPECT_EQ(chained.view(), a + b.substr(0, 55));
    EXPECT_EQ(join({"49-40#", "MUSTERSTADT", " (2:", "2401", "/", "17", ")"}).view(),
              "49-40#MUSTERSTADT (2:2401/17)");
}

struct InsertCase {
    const char* source;
    const char* text;
    int position;
    const char* expected;
};

// The source goes in front of the character at the position. Positions below 1 insert at the
// front, and those past the end append.
TEST(ShortText, InsertAtClampsThePosition) {
    const InsertCase cases[] = {
        {"-", "4940", 3, "49-40"},
        {"-", "4", 3, "4-"},
        {"-", "", 3, "-"},
        {"x", "AB", 0, "xAB"},
        {"x", "AB", -4, "xAB"},
        {"x", "AB", 3, "ABx"},
        {"x", "AB", 9, "ABx"},
        {"", "AB", 2, "AB"},
    };
    for (const InsertCase& c : cases) {
        Text text(c.text);
        insertAt(c.source, text, c.position);
        EXPECT_EQ(text.view(), c.expected) << "insertAt(\"" << c.source << "\", \"" << c.text << "\", " << c.position << ")";
    }
}

TEST(ShortText, InsertAtCutsAtTheDestinationCapacity) {
    ShortText<4> net("4940");
    insertAt("-", net, 3);
    // The full result would be "49-40"; the cut falls on the end of the text, not on the inserted
    // part.
    EXPECT_EQ(net.view(), "49-4");

    Text full(sv(letters(255)));
    insertAt("-", full, 3);
    EXPECT_EQ(full.view(), letters(2) + "-" + letters(255).substr(2, 252));
}

struct DeleteCase {
    const char* text;
    int position;
    int count;
    const char* expected;
};

// The range is not shifted into the text as slice does it: position 0 with count 2 covers 0 and 1,
// so only "A" goes. Likewise -1 with count 3 covers -1, 0 and 1.
TEST(ShortText, DeleteAtRemovesOnlyPositionsInsideTheText) {
    const DeleteCase cases[] = {
        {"49-40", 3, 1, "4940"},
        {"AB", 3, 1, "AB"},
        {"ABC", 0, 2, "BC"},
        {"ABC", -1, 3, "BC"},
        {"ABC", 2, 0, "ABC"},
        {"ABC", 2, -1, "ABC"},
        {"ABCDE", 2, 255, "A"},
        {"ABCDE", 4, 1, "ABCE"},
        {"ABC", 1, 3, ""},
    };
    for (const DeleteCase& c : cases) {
        Text text(c.text);
        deleteAt(text, c.position, c.count);
        EXPECT_EQ(text.view(), c.expected) << "deleteAt(\"" << c.text << "\", " << c.position << ", " << c.count << ")";
    }
}

// std::string members let a row hold NUL bytes, which a plain character pointer could not delimit.
struct CompareCase {
    std::string a;
    std::string b;
    Order expected;
};

TEST(ShortText, CompareOrdersByUnsignedBytesThenLength) {
    const CompareCase cases[] = {
        {"2:401/0017", "2:401/017", Order::Less},
        {"AB", "ABC", Order::Less},
        {"B", "ABC", Order::Greater},
        {"a", "A", Order::Greater},
        {"ABC", "ABC", Order::Equal},
        {"", "", Order::Equal},
        {"", "A", Order::Less},
        {"\x80", "A", Order::Greater},     // bytes compare unsigned
        {"A\xFF", "A\x01", Order::Greater},
        {std::string("A\0B", 3), std::string("A\0C", 3), Order::Less},
        // The first eight bytes are compared as one word: a difference at any
        // of their places, and just after them.
        {"2:401/0017", "2:401/0018", Order::Less},
        {"ABCDEFG1x", "ABCDEFG2a", Order::Less},
        {"ABCDEFGH1", "ABCDEFGH2", Order::Less},
        {"\x80" "BCDEFGH", "ABCDEFGH", Order::Greater},
        {"AB\xFF" "DEFGH", "AB\x01" "DEFGH", Order::Greater},
        // Texts of up to 16 characters are compared in place, longer ones by the library.
        {"0123456789ABCDEF", "0123456789ABCDEG", Order::Less},
        {"0123456789ABCDEF", "0123456789ABCDEF0", Order::Less},
        {"0123456789ABCDEFG", "0123456789ABCDEFH", Order::Less},
        {"0123456789ABCDEFGH\xFF", "0123456789ABCDEFGH\x01", Order::Greater},
    };
    for (const CompareCase& c : cases) {
        EXPECT_EQ(compare(sv(c.a), sv(c.b)), c.expected) << "compare(\"" << c.a << "\", \"" << c.b << "\")";
        // Each pair is also compared the other way round, so the order must be antisymmetric, and
        // equals must agree with compare.
        Order mirrored = c.expected == Order::Less      ? Order::Greater
                         : c.expected == Order::Greater ? Order::Less
                                                        : Order::Equal;
        EXPECT_EQ(compare(sv(c.b), sv(c.a)), mirrored) << "compare(\"" << c.b << "\", \"" << c.a << "\")";
        EXPECT_EQ(equals(sv(c.a), sv(c.b)), c.expected == Order::Equal) << "equals(\"" << c.a << "\", \"" << c.b << "\")";
    }
}

TEST(ShortText, StartsWith) {
    EXPECT_TRUE(startsWith("HOST,2401", "HOST"));
    EXPECT_TRUE(startsWith("HOST", ""));
    EXPECT_FALSE(startsWith("HOS", "HOST"));
    EXPECT_FALSE(startsWith("host,2401", "HOST"));
}

TEST(ShortText, SetLengthCutsTheText) {
    Text t("ABCDE");
    setLength(t, 2);
    EXPECT_EQ(t.view(), "AB");
    // Appending continues at the new end, so X takes the place of the cut C.
    t.append('X');
    EXPECT_EQ(t.view(), "ABX");
    setLength(t, 0);
    EXPECT_EQ(t.view(), "");
}

TEST(ShortText, SingleCharactersAreReadAndReplacedInPlace) {
    Text t("ABCDE");
    EXPECT_EQ(charAt(t, 1), 'A');
    EXPECT_EQ(charAt(t, 5), 'E');
    setCharAt(t, 1, 'a');
    setCharAt(t, 5, 'e');
    EXPECT_EQ(t.view(), "aBCDe");
}

TEST(ShortText, UpcaseChangesOnlyAtoZ) {
    // The rows include the direct neighbours of both letter ranges, where an off-by-one in the
    // range check would show.
    const struct {
        unsigned char in;
        unsigned char out;
    } cases[] = {
        {'@', '@'}, {'A', 'A'}, {'Z', 'Z'}, {'[', '['}, {'`', '`'},
        {'a', 'A'}, {'m', 'M'}, {'z', 'Z'}, {'{', '{'}, {'0', '0'},
        {0x00, 0x00}, {0x7F, 0x7F}, {0xE4, 0xE4}, {0xFC, 0xFC}, {0xFF, 0xFF},
    };
    for (const auto& c : cases) EXPECT_EQ(upcase(c.in), c.out) << "byte " << int(c.in);
    EXPECT_EQ(upcased("M\xFCnchen-ost 1").view(), "M\xFCNCHEN-OST 1");
    Text behind("ab");
    appendUpcased(behind, "musterstadt");
    EXPECT_EQ(bytes(behind), "abMUSTERSTADT");
    Text full(sv(letters(250)));
    // Five places are left after 250 characters, so only the first five of the ten are added.
    appendUpcased(full, "abcdefghij");
    EXPECT_EQ(bytes(full), letters(250) + "ABCDE");
}

// On failure the value is 0 and errorPosition is the place where reading stopped, one past the end
// if the input ran out: 2 for "-".
struct IntegerCase {
    const char* input;
    std::int32_t value;
    int errorPosition;
};

// Decimal overflow is reported at the digit that causes it, so "2147483648" fails at 10. The limit
// is the same with a minus sign, so "-2147483648" fails at 11. Hexadecimal input fills all 32 bits
// instead: $80000000 gives INT32_MIN and $FFFFFFFF gives -1, while a ninth digit, as in
// $100000000, fails at 10.
TEST(ShortText, ToInteger) {
    const IntegerCase cases[] = {
        {"123", 123, 0},
        {"042", 42, 0},
        {" 42", 42, 0},
        {"42 ", 0, 3},
        {"12A", 0, 3},
        {"", 0, 1},
        {"  ", 0, 3},
        {"-5", -5, 0},
        {"+7", 7, 0},
        {"-", 0, 2},
        {"+", 0, 2},
        {"$1F", 31, 0},
        {"$1f", 31, 0},
        {"$1G", 0, 3},
        {"$", 0, 2},
        {"-$", 0, 3},
        {"-$A", -10, 0},
        {"2147483647", 2147483647, 0},
        {"2147483648", 0, 10},
        {"-2147483647", -2147483647, 0},
        {"-2147483648", 0, 11},
        {"99999999999", 0, 10},
        {"$7FFFFFFF", 2147483647, 0},
        {"$FFFFFFFF", -1, 0},
        {"$80000000", INT32_MIN, 0},
        {"$100000000", 0, 10},
        {"\t1", 0, 1},         // only blanks are skipped
        {"- 5", 0, 2},
        {"+-5", 0, 2},
        {"1$", 0, 2},
        {"0", 0, 0},
    };
    for (const IntegerCase& c : cases) {
        IntegerResult result = toInteger(c.input);
        EXPECT_EQ(result.value, c.value) << "toInteger(\"" << c.input << "\")";
        EXPECT_EQ(result.errorPosition, c.errorPosition) << "toInteger(\"" << c.input << "\")";
    }
}

}  // namespace
