#include "text/fields.h"

#include <gtest/gtest.h>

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
    };
    for (const FieldCase& c : cases) {
        EXPECT_EQ(fieldOf(c.line, c.k).view(), c.expected) << "field " << c.k << " of \"" << c.line << "\"";
    }
}

}  // namespace
