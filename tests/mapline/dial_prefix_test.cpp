#include "mapline/dial_prefix.h"

#include <gtest/gtest.h>

#include <string>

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
    }
}

}  // namespace
