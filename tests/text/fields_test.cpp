#include "text/fields.h"

#include <gtest/gtest.h>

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
        EntryFields fields = entryFieldsOf(line);
        EXPECT_EQ(Text(fields.number).view(), fieldOf(line, 2).view()) << line;
        EXPECT_EQ(Text(fields.location).view(), fieldOf(line, 4).view()) << line;
        EXPECT_EQ(Text(fields.phone).view(), fieldOf(line, 6).view()) << line;
    }
}

}  // namespace
