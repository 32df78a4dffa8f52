#include "mapline/address_key.h"

#include <gtest/gtest.h>

#include <iterator>

using namespace nl2veldran;

namespace {

struct KeyCase {
    const char* line;
    const char* key;
};

const KeyCase keyCases[] = {
    {"49-40#ORT (2:240/0)H", "2:240/0000"},
    {"49-40#ORT (2:240/17)", "2:240/0017"},
    {"49-40#ORT (2:240/17.2)P", "2:240/0017"},
    {"49-40#ORT (2:2401/5)", "2:401/0005"},
    {"49-40#ORT (2:2401/5.1)P", "2:401/0005"},
    {"49-40#ORT (2:2401/5.12)P", "2:401/0005"},
    {"49-40#ORT (2:2499/12345)", "2:499/12345"},
    // Node parts longer than ten characters keep ten.
    {"49-40#ORT (2:2401/123456789012)", "2:401/1234567890"},
    // An empty node number sorts with the net's host.
    {"49-00Fehler =>  (2:2401/)", "2:401/0000"},
    // A two-digit net keeps its whole prefix.
    {"49-40#ORT (2:24/7)", "2:24/0007"},
    // The first "(2" counts, even inside the location.
    {"49-40#HAUS (2B) (2:2401/5)", "002B"},
    // A '.' before the "(2" plays no part.
    {"-Unpublished#PROBEDORF A.D. TEST (2:244/23)", "2:244/0023"},
    {"49.40#ORT (2:2401/5)", "2:401/0005"},
    // After the "(2" a '.' wins over an earlier ')'.
    {"49-40#HAUS (2) A.D. (2:2401/5)", "2) A"},
    // Neither '.' nor ')' after the "(2": the whole rest counts.
    {"49-40#ORT (2:2401/17", "2:401/0017"},
    {"49-40#ORT (2:2401/", "2:401/0000"},
    {"49-40#ORT (2:24", "2:24"},
    // No "(2" at all: the whole line is searched.
    {"abc/12)", "abc/0012"},
    {"ABCDEFGHIJKLMN", "ABCDEFGHIJ"},
    {"", "0000"},
};

TEST(AddressKey, KeyOfEachLine) {
    for (const KeyCase& c : keyCases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(addressKeyOf(Text(c.line)).view(), c.key);
    }
}

// Three-digit nets before four-digit ones, each group in numeric order, and
// within a net the host first, then the nodes in key byte order (numbers
// padded to four digits, so a five-digit node sorts by its leading digits).
TEST(AddressKey, KeysFollowTheOrderOfTheRegion) {
    const char* ascending[] = {
        "X (2:24/7)",    "X (2:240/0)H",  "X (2:240/17)", "X (2:249/3)",    "X (2:2400/0)H",
        "X (2:2401/0)H", "X (2:2401/9)",  "X (2:2401/10)", "X (2:2401/12345)", "X (2:2401/9999)",
        "X (2:2499/1)",
    };
    for (std::size_t i = 1; i < std::size(ascending); ++i) {
        SCOPED_TRACE(ascending[i]);
        EXPECT_EQ(compare(addressKeyOf(Text(ascending[i - 1])), addressKeyOf(Text(ascending[i]))), Order::Less);
    }
}

}  // namespace
