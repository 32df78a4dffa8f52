/*
 * Checks how directories are listed and how file names are compared. The listing and case-variant
 * tests build a small tree in the in-memory file system, which they reset first because it is
 * shared between tests; the ordering and matching tests work on plain values and need no files.
 * Together they fix the order in which candidates are taken and which names count as the same.
 */
#include "files/directory_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/in_memory.h"

using namespace nl2veldran;

namespace {

TEST(Directory, EntriesComeInByteOrderWithDotAndDotDot) {
    memory::reset();
    for (const char* name : {"b", "B", "a", "_x", "NODELIST.123", "nodelist.124"}) memory::putFile(name, "");
    memory::putDirectory("sub");
    memory::putFile("sub/inner", "");

    // Order is by byte value: the dot, then capitals, then the underscore, then small letters, so
    // "NODELIST.123" comes well before "nodelist.124". The file inside "sub" is not listed, as the
    // listing does not descend.
    std::vector<std::string> expected = {".", "..", "B", "NODELIST.123", "_x", "a", "b", "nodelist.124", "sub"};
    EXPECT_EQ(sortedEntries("."), expected);
    EXPECT_EQ(sortedEntries("sub"), (std::vector<std::string>{".", "..", "inner"}));
}

// A missing name, a plain file and a read that fails midway all give an empty list, which differs
// from an empty directory: that one still has "." and "..".
TEST(Directory, UnreadableDirectoryGivesNoEntries) {
    memory::reset();
    memory::putFile("plain", "");
    memory::putFile("lists/NODELIST.123", "");
    EXPECT_TRUE(sortedEntries("missing").empty());
    EXPECT_TRUE(sortedEntries("plain").empty());
    memory::failDirectoryReads(3, EIO);
    EXPECT_TRUE(sortedEntries("lists").empty()) << "a listing cut short is no listing";
}

// Two variants exist in "lists/", and the one first in byte order wins, since 'O' sorts before
// 'o'. A match in another directory does not count, and no match gives an empty name.
TEST(Directory, CaseVariantIsLookedForInTheDirectoryGiven) {
    memory::reset();
    memory::putFile("lists/POINTS24.123", "");
    memory::putFile("lists/Points24.123", "");
    memory::putFile("points24.124", "");
    EXPECT_EQ(caseVariantOf("lists/", "points24.123"), "POINTS24.123");
    EXPECT_EQ(caseVariantOf("", "POINTS24.124"), "points24.124");
    EXPECT_EQ(caseVariantOf("lists/", "points24.124"), "");
    EXPECT_EQ(caseVariantOf("missing/", "points24.123"), "");
}

// Entries of equal time come in byte order; one whose time is unknown (a
// dangling link, say) counts as oldest.
TEST(Directory, NewestFirstThenByteOrderUnknownTimesLast) {
    // Times one unit apart must still be told apart, as with "b" at 300 and "c" at 299.
    // "a-dangling" carries the largest time of all but is marked unknown, so it must end up behind
    // even "epoch", whose time is a known 0.
    const std::int64_t Base = 1700000000000000000;
    std::vector<DirectoryEntry> entries = {
        {"old", false, Base + 100, true},        {"b", false, Base + 300, true},
        {"a", false, Base + 300, true},          {"c", false, Base + 299, true},
        {"x-dangling", false, 0, false},         {"epoch", false, 0, true},
        {"a-dangling", false, Base + 999, false}, {"..", true, Base + 250, true},
    };
    std::sort(entries.begin(), entries.end(), newestFirst);
    std::vector<std::string> names;
    for (const DirectoryEntry& entry : entries) names.push_back(entry.name);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c", "..", "old", "epoch", "a-dangling", "x-dangling"}));
}

// For the wildcard test a is the pattern and b the name; for the plain comparison the two are
// equals.
struct NamePair {
    const char* a;
    const char* b;
    bool expected;
};

TEST(Directory, EqualIgnoringCaseFoldsOnlyAtoZ) {
    const NamePair cases[] = {
        {"nodelist.123", "NODELIST.123", true},
        {"Points24.123", "pOINTS24.123", true},
        {"nodelist.123", "nodelist.12", false},
        {"", "", true},
        {"\xE4", "\xC4", false},  // accented letters keep their case
        {"@", "`", false},         // neighbours of the letters are not letters
        {"[", "{", false},
    };
    for (const NamePair& c : cases) {
        EXPECT_EQ(equalIgnoringCase(c.a, c.b), c.expected) << "\"" << c.a << "\" vs \"" << c.b << "\"";
    }
}

// A star stands for any run of bytes, also none, and a question mark for exactly one. The dot is
// an ordinary byte, so "nodelist.*" needs it and refuses "nodelist". For "*ab" against "aab" a
// star taking nothing fails at the second 'a'; it must then take one byte so that "ab" is left to
// match.
TEST(Directory, WildcardMatching) {
    const NamePair cases[] = {
        {"nodelist.*", "NODELIST.123", true},
        {"nodelist.*", "nodelist.", true},
        {"nodelist.*", "nodelist", false},
        {"nodelist.*", "xnodelist.123", false},
        {"NODELIST.1?3", "nodelist.123", true},
        {"NODELIST.1?3", "nodelist.13", false},
        {"NODELIST.1?3", "nodelist.1234", false},
        {"*", "", true},
        {"*", ".", true},
        {"?", "", false},
        {"?", ".", true},
        {"", "", true},
        {"", "a", false},
        {"a*b*c", "axxbyyc", true},
        {"a*b*c", "axxbyy", false},
        {"*ab", "aab", true},     // needs a step back after a false start
        {"*a*a", "aXaXb", false},
        {"a**b", "ab", true},
        {"*.Z*", "list.zip", true},
        {"NODELIST.*", "nodelist.123", true},
        {"nodelist.*", "NoDeList.", true},
        {"nodelist.*", "NODELIST", false},
        {"nodelist.*", "XNODELIST.123", false},
        {"nodelist.123", "NODELIST.123", true},
        {"nodelist.123", "NODELIST.1234", false},
        {"nodelist.???", "NODELIST.123", true},
        {"nodelist.???", "NODELIST.12", false},
        {"nodelist.???", "NODELIST.1234", false},
        {"n?delist.*", "NODELIST.1", true},
        {"*", "..", true},
        {"**", "abc", true},
        {"*.1*3", "A.1x.123", true},  // the star must give back what it took
        {"a*b*c", "aXbYbZc", true},
        {"a*b", "abba", false},
        {"*x", "abc", false},
        {"[1]", "1", false},  // no character classes: '[' is an ordinary byte
        {"\xe4", "\xc4", false},  // case folding is a..z only
        {"@", "`", false},
        {"[", "{", false},
    };
    for (const NamePair& c : cases) {
        EXPECT_EQ(matchesWildcard(c.a, c.b), c.expected) << "pattern \"" << c.a << "\", name \"" << c.b << "\"";
    }
}

}  // namespace
