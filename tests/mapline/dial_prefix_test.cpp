#include "mapline/dial_prefix.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

using namespace nl2veldran;

namespace {

const std::string Marker = NoDialPrefix;

struct PhoneCase {
    const char* phone;
    std::string prefix;
};

TEST(PointDialPrefix, FollowsThePointPhoneRule) {
    const PhoneCase cases[] = {
        {"49-6151-123456", "49-6151#"},
        {"49-06151-123456", "49-6151#"},  // trunk 0 dropped
        {"496151-123456", "49-6151#"},    // dash put after the country code
        {"6151-123456", "49-6151#"},      // no country code: 49 put in front
        {"06151-123456", "49-6151#"},
        {"4930-1234567", "49-30#"},
        {"49-6151123456", "49-6151#"},  // one dash, long: four digits of area code
        {"49-6151123", "49-6151#"},     // exactly ten characters
        {"49-06151234", "49-615#"},     // the 0 goes after the cut to seven
        {"49-615112", Marker},          // nine characters: too short
        {"49-6151", Marker},
        {"4961511234", Marker},  // the dash is looked for before it is inserted
        {"", Marker},
        {"-Unpublished-", "@U-published#"},  // the third character is overwritten
        {"41-1-2345678", "41-1#"},
        {"43-0-1234", "43-#"},
        {"1-212-5551234", "1@-12#"},
        {"00-49-6151", "00-49#"},
    };
    for (const PhoneCase& c : cases) {
        EXPECT_EQ(std::string(pointDialPrefix(Text(c.phone)).view()), c.prefix) << "phone field '" << c.phone << "'";
        EXPECT_EQ(std::string(stepwisePointDialPrefix(Text(c.phone)).view()), c.prefix) << "phone field '" << c.phone << "'";
    }
}

struct MarkedCase {
    std::string phone;
    std::string node;
    std::string point;
};

// A field with an '@' of its own goes through the rules step by step, where
// the '@' the rules use to mark a dash meets the field's; so does a field long
// enough that "49@" would cut it. Short and long fields without '@' are read
// off the places of their dashes.
TEST(DialPrefix, FieldsWithAnAtSignOrOfAnyLengthFollowTheRulesStepByStep) {
    const MarkedCase cases[] = {
        {"49@40-555", "49-@40#", "49-@40#"},
        {"4@9-1-2", "4-9@1#", "4@-@1#"},
        {"@-@", "49-#", "49-#"},
        {"1@2-3", "49-1#", "49-1#"},
        {"-@-", "-@#", "@@-"},
        {"x@y", Marker, Marker},
        {"49-69@123", "49-49#", Marker},
        {"@49-6151-1", "-49@6151#", "@4-@6151#"},
        {"0@6-1-2", "0-6@1#", "0@-@1#"},
        {"49-0@1234567", "49-49#", "49-@12#"},
        {"49@", "49-49#", Marker},
        // Without '@', at lengths below and above eight bytes and past 64.
        {"4-1", "49-4#", "49-4#"},
        {"1-2-3", "1-2#", "1@-#"},
        {"49-40-5551234", "49-40#", "49-40#"},
        {"49-" + std::string(70, '1') + "-22", "49-" + std::string(70, '1') + "#", "49-" + std::string(70, '1') + "#"},
        {std::string(70, '7') + "-1", "49-" + std::string(70, '7') + "#", "49-" + std::string(70, '7') + "#"},
        {std::string(252, '1') + "-2", "#", "#"},
    };
    for (const MarkedCase& c : cases) {
        Text phone{TextView(std::string_view(c.phone))};
        EXPECT_EQ(std::string(nodeDialPrefix(phone).view()), c.node) << "node phone field '" << c.phone << "'";
        EXPECT_EQ(std::string(pointDialPrefix(phone).view()), c.point) << "point phone field '" << c.phone << "'";
        EXPECT_EQ(std::string(stepwiseNodeDialPrefix(phone).view()), c.node) << "node phone field '" << c.phone << "'";
        EXPECT_EQ(std::string(stepwisePointDialPrefix(phone).view()), c.point) << "point phone field '" << c.phone << "'";
    }
}

// A phone field of the bytes the rules react to, and of lengths around the
// places they look at; now and then one long enough to pass 64 bytes or to
// fill a line.
std::string randomPhone(std::mt19937& random) {
    static const char Bytes[] = "4949--------0123456789@@(ab";
    int length = int(random() % 16);
    if (random() % 8 == 0) length = int(random() % 80);
    if (random() % 200 == 0) length = int(random() % 256);
    std::string phone;
    for (int i = 0; i < length; ++i) phone += Bytes[random() % (sizeof Bytes - 1)];
    return phone;
}

// Both fast rules, with the field's marks found by themselves and by the
// split of a whole line, give what the rules give step by step.
TEST(DialPrefix, FastRulesEqualTheStepwiseRulesOnAMillionFields) {
    std::mt19937 random(24);
    int differences = 0;
    for (int i = 0; i < 1000000 && differences < 10; ++i) {
        std::string entry = ",1,Box,Ort,Op," + randomPhone(random) + ",9600";
        Text line{TextView(std::string_view(entry))};
        EntrySplit split = splitEntryLine(line);
        TextView phone = split.fields.phone;
        Text node = stepwiseNodeDialPrefix(Text(phone));
        Text point = stepwisePointDialPrefix(Text(phone));
        // Read where it stands, with the rest of the line's cells behind it.
        const unsigned char* cellsEnd = TextView(line).data + Text::capacity();
        DialPrefix nodeInLine;
        DialPrefix pointInLine;
        putNodeDialPrefix(nodeInLine, phone, split.phone, cellsEnd);
        putPointDialPrefix(pointInLine, phone, split.phone, cellsEnd);
        bool same = equals(nodeDialPrefix(phone), node) && equals(nodeDialPrefix(phone, split.phone), node) &&
                    equals(nodeInLine, node) && equals(pointDialPrefix(phone), point) &&
                    equals(pointDialPrefix(phone, split.phone), point) && equals(pointInLine, point);
        if (!same) {
            ++differences;
            ADD_FAILURE() << "phone field '" << Text(phone).view() << "'";
        }
    }
}

}  // namespace
