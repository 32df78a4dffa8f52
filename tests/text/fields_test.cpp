#include "text/fields.h"

#include <gtest/gtest.h>

#include <cstdint>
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

}  // namespace
