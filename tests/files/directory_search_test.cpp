#include "files/directory_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "support/test_files.h"

using namespace nl2veldran;

namespace {

TEST(Directory, EntriesComeInByteOrderWithDotAndDotDot) {
    TempDir dir;
    for (const char* name : {"b", "B", "a", "_x", "NODELIST.123", "nodelist.124"}) writeFile(dir / name, "");
    ASSERT_EQ(mkdir((dir / "sub").c_str(), 0755), 0);

    std::vector<std::string> expected = {".", "..", "B", "NODELIST.123", "_x", "a", "b", "nodelist.124", "sub"};
    EXPECT_EQ(sortedEntries(dir.path()), expected);
}

TEST(Directory, UnreadableDirectoryGivesNoEntries) {
    TempDir dir;
    writeFile(dir / "plain", "");
    EXPECT_TRUE(sortedEntries(dir / "missing").empty());
    EXPECT_TRUE(sortedEntries(dir / "plain").empty());
}

TEST(Directory, CaseVariantIsLookedForInTheDirectoryGiven) {
    TempDir dir;
    WorkingDirectory here(dir.path());
    ASSERT_EQ(mkdir((dir / "lists").c_str(), 0755), 0);
    writeFile(dir / "lists/POINTS24.123", "");
    writeFile(dir / "lists/Points24.123", "");
    writeFile(dir / "points24.124", "");
    EXPECT_EQ(caseVariantOf("lists/", "points24.123"), "POINTS24.123");
    EXPECT_EQ(caseVariantOf("", "POINTS24.124"), "points24.124");
    EXPECT_EQ(caseVariantOf("lists/", "points24.124"), "");
    EXPECT_EQ(caseVariantOf("missing/", "points24.123"), "");
}

// "." is the listed directory and ".." its parent, each with its own time; a
// link counts with its target's time, a dangling one as oldest.
TEST(Directory, NewestFirstThenByteOrderUnknownTimesLast) {
    TempDir dir;
    const std::string listed = dir / "lists";
    ASSERT_EQ(mkdir(listed.c_str(), 0755), 0);
    const long long Base = 1700000000;
    const struct {
        const char* name;
        long long seconds;
        long nanoseconds;
    } files[] = {
        {"old", Base + 100, 0},
        {"b", Base + 300, 7},
        {"a", Base + 300, 7},  // the same time as b: byte order
        {"c", Base + 300, 5},  // nanoseconds count
        {"target", Base + 150, 0},
        {"epoch", 0, 0},
    };
    for (const auto& file : files) {
        writeFile(listed + "/" + file.name, "");
        setModifiedTime(listed + "/" + file.name, file.seconds, file.nanoseconds);
    }
    ASSERT_EQ(symlink("target", (listed + "/link").c_str()), 0);
    ASSERT_EQ(symlink("missing", (listed + "/x-dangling").c_str()), 0);
    ASSERT_EQ(symlink("missing", (listed + "/a-dangling").c_str()), 0);
    setModifiedTime(listed, Base + 350);
    setModifiedTime(dir.path(), Base + 250);

    const std::vector<std::string> expected = {".",   "a",     "b",          "c",         "..", "link",
                                               "target", "old", "epoch", "a-dangling", "x-dangling"};
    DirectoryListing listing = listDirectory(listed);
    ASSERT_EQ(listing.error, 0);
    std::sort(listing.entries.begin(), listing.entries.end(), newestFirst);
    std::vector<std::string> names;
    for (const DirectoryEntry& entry : listing.entries) names.push_back(entry.name);
    EXPECT_EQ(names, expected);
}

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
