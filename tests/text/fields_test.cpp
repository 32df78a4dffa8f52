#include "text/fields.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

using namespace nl2veldran;

namespace {

struct FieldCase {
    const char* line;
    int k;
    const char* expected;
};

TEST(Fields, FieldKLiesBetweenTheCommasAroundIt) {
    const char* node = ",17,Sample Box,Musterstadt,Some Sysop,49-40-5551234,9600,CM";
    const FieldCase cases[] = {
        {node, 2, "17"},
        {node, 3, "Sample Box"},
        {node, 4, "Musterstadt"},
        {node, 6, "49-40-5551234"},
        {node, 7, "9600"},
        {node, 8, ""},  // the last field has no closing comma
        {"Host,2401,Musterstadt,Sysop", 2, "2401"},
        {",17,Box,Ort,Op,49-40-5551234", 6, ""},
        {",,,Ort,", 2, ""},
        {",,,Ort,", 4, "Ort"},
        {",5", 2, ""},
        {"no commas", 2, ""},
        {"", 2, ""},
        {"a,b,c", 9, ""},
        // The net's name on a host line is its third field.
        {"HOST,2401,Net_Alpha,Town_A", 3, "Net_Alpha"},
        {"HOST,2401,Net_Alpha", 3, ""},
        {"HOST,2401,,Town_A", 3, ""},
        {"HOST", 3, ""},
    };
    for (const FieldCase& c : cases) {
        EXPECT_EQ(fieldOf(c.line, c.k).view(), c.expected) << "field " << c.k << " of \"" << c.line << "\"";
    }
}

// The one-pass split must give exactly what the field rule gives.
TEST(Fields, EntryFieldsAreFieldsTwoFourAndSix) {
    const char* lines[] = {
        ",17,Sample Box,Musterstadt,Some Sysop,49-40-5551234,9600,CM",
        ",17,Box,Ort,Op,49-40-5551234",
        "HOST,2401,Net,Ort,Op,49-40-1,300",
        ",,,,,,",
        ",,,Ort,",
        ",5",
        "no commas",
        "",
        ",1,2,3,4,5,6,7,8",
    };
    for (const char* line : lines) {
        EntryFields fields = splitEntryLine(line).fields;
        EXPECT_EQ(Text(fields.number).view(), fieldOf(line, 2).view()) << line;
        EXPECT_EQ(Text(fields.location).view(), fieldOf(line, 4).view()) << line;
        EXPECT_EQ(Text(fields.phone).view(), fieldOf(line, 6).view()) << line;
    }
}

// Lines of every length up to 120, with commas at every place and the sixth
// comma before, inside and after the first 64 bytes, split as the field rule
// splits them, and nothing read behind them.
TEST(Fields, EntryFieldsAgreeWithTheFieldRuleAtEveryLengthAndPlace) {
    std::uint32_t seed = 24;
    for (int length = 0; length <= 120; ++length) {
        for (int commaEvery : {1, 2, 3, 7, 9, 13, 21}) {
            std::string line;
            for (int i = 0; i < length; ++i) {
                seed = seed * 1103515245u + 12345u;
                bool comma = (seed >> 16) % static_cast<std::uint32_t>(commaEvery) == 0;
                line += comma ? ',' : static_cast<char>('a' + (seed >> 20) % 26);
            }
            Text text{TextView(std::string_view(line))};
            // A comma stands right behind the line: the split must not see it.
            std::string behind = line + ",";
            EntryFields fields = splitEntryLine(TextView(reinterpret_cast<const unsigned char*>(behind.data()), length)).fields;
            EXPECT_EQ(Text(fields.number).view(), fieldOf(text, 2).view()) << line;
            EXPECT_EQ(Text(fields.location).view(), fieldOf(text, 4).view()) << line;
            EXPECT_EQ(Text(fields.phone).view(), fieldOf(text, 6).view()) << line;
        }
    }
}

bool sameSplit(const EntrySplit& a, const EntrySplit& b) {
    auto same = [](TextView x, TextView y) { return x.length == y.length && (x.length == 0 || x.data == y.data); };
    return same(a.fields.number, b.fields.number) && same(a.fields.location, b.fields.location) &&
           same(a.fields.phone, b.fields.phone) && a.phone.known == b.phone.known && a.phone.dashes == b.phone.dashes &&
           a.phone.holdsAt == b.phone.holdsAt && a.fieldsHoldOpening == b.fieldsHoldOpening;
}

std::string shownSplit(const EntrySplit& split) {
    return "number '" + std::string(Text(split.fields.number).view()) + "' location '" +
           std::string(Text(split.fields.location).view()) + "' phone '" +
           std::string(Text(split.fields.phone).view()) + "' known " + std::to_string(split.phone.known) + " dashes " + std::to_string(split.phone.dashes) + " at " +
           std::to_string(split.phone.holdsAt) + " opening " + std::to_string(split.fieldsHoldOpening);
}

// Both ways of splitting against the byte-by-byte split, the line followed by
// the bytes that are looked for, which neither may see.
void expectPlainSplit(const std::string& line) {
    std::string behind = line + ",-@(";
    TextView view(reinterpret_cast<const unsigned char*>(behind.data()), static_cast<int>(line.size()));
    EntrySplit plain = plainSplitOf(view);
    EntrySplit fast = splitEntryLine(view);
    EntrySplit any = splitAnyEntryLine(view);
    ASSERT_TRUE(sameSplit(fast, plain)) << line << "\n  " << shownSplit(fast) << "\n  against " << shownSplit(plain);
    ASSERT_TRUE(sameSplit(any, plain)) << line << "\n  " << shownSplit(any) << "\n  against " << shownSplit(plain);
}

// Where the fields and the bytes that matter stand decides which way a line
// goes: the phone and the location near the line's end, at 16 bytes and
// beyond, the sixth comma at byte 63 and 64, '@' and '(' in the fields that
// count and in those that do not.
TEST(Fields, TheSplitEqualsTheByteByByteSplit) {
    const std::string lines[] = {
        ",17,Sample Box,Musterstadt,Some Sysop,49-40-5551234,9600,CM,XA,V32B,V42B,ZYX,IBN,ITN",
        ",17,Box,Ort,Op,49-40-5551234",
        ",17,Box,Ort,Op,49-40-5551234,",
        ",1,(Box),@Ort,Op(,49-40-5551234,9600,(@",
        ",1,Box,Ort (Mitte),Op,49-40-555,9600",
        ",1,Box,Ort,Op,49-40@555(,9600",
        ",1,Box,Bad Oldesloe-Sued-Ost-Mitte,Op,49-40-555,9600,CM",
        ",1,Box,Bad Oldesloe-Sued-(Ost)-Mitte,Op,49-40-555,9600,CM",
        ",1,Box,Ort,Op,49-4012-5551234567-8,9600,CM",
        ",1,Box,Ort,Op,49-4012-55512345678,9600,CM",
        ",1,Box,Ort,Op,-,9600,CM,XA,V32B,V42B,ZYX,IBN,ITN,MORE,FLAGS,HERE",
        "," + std::string(40, 'x') + ",Ort,Op,49-40,1",
        "," + std::string(40, 'x') + ",Ort,Op,49-40-1,1",
        "," + std::string(40, 'x') + ",Ort,Op,49-40-12,1",
        "," + std::string(40, 'x') + ",Ort,Op,49-40-1234567890123,9600",
        "," + std::string(70, 'x') + ",Ort,Op,49-40-1,9600",
        ",1,Box,Ort,Op,49-40-1",
        ",,,,,,",
        ",,,,,,,,,,,,,,,,,,,,",
        "abc,def",
        "",
    };
    for (const std::string& line : lines) expectPlainSplit(line);
}

// A million lines made of fields of every length from bytes that the split
// looks for: the fast split, the general one and the byte-by-byte one agree
// on every field and mark.
TEST(Fields, TheSplitEqualsTheByteByByteSplitOnAMillionLines) {
    static const char Bytes[] = "ab-@(4 9-";
    std::mt19937 random(18);
    for (int i = 0; i < 1000000; ++i) {
        std::string line;
        int fields = 1 + int(random() % 12);
        for (int f = 0; f < fields; ++f) {
            int longest = random() % 8 == 0 ? 40 : 12;
            int length = int(random() % (longest + 1));
            for (int j = 0; j < length; ++j) line += Bytes[random() % (sizeof Bytes - 1)];
            if (f + 1 < fields || random() % 2 == 0) line += ',';
        }
        expectPlainSplit(line);
    }
}

}  // namespace
