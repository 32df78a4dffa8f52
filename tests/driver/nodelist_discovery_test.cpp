/*
 * Checks how the nodelist is picked: the pattern is cut from the command line, names are judged by
 * their extension, and the newest acceptable directory entry wins. The first two steps run from
 * tables of cases without touching a disk. The last works on real files in a temporary directory,
 * with modification times set by hand where the choice depends on them. There the global
 * nodelistName carries the pattern in and the chosen name out.
 */
#include "driver/nodelist_discovery.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "state/run_state.h"
#include "support/test_files.h"
#include "files/directory_search.h"

using namespace nl2veldran;

namespace {

// Builds an argument vector as main receives it: {"ab", "cd"} becomes four entries with the
// closing null, which the count of 3 leaves out. The pointers lead into program and args
// themselves, so the loop must bind by reference and both must outlive the call.
std::string wordOf(std::vector<std::string> args) {
    std::vector<char*> argv;
    std::string program = "nl2veldran";
    argv.push_back(program.data());
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    return std::string(firstWordOf(static_cast<int>(argv.size()) - 1, argv.data()).view());
}

struct WordCase {
    const char* what;
    std::vector<std::string> args;
    std::string word;
};

TEST(FirstWordOf, TakesTheFirstRunOfBytesAboveBlank) {
    const std::string longWord(300, 'N');
    // Some literals are split because a hex escape takes every hex digit that follows: "\x7fb"
    // would be one escape, not DEL and a 'b'.
    const WordCase cases[] = {
        {"no arguments", {}, ""},
        {"only blanks", {" ", "\t", ""}, ""},
        {"one argument", {"NODELIST.123"}, "NODELIST.123"},
        {"two arguments, the first counts", {"NODELIST.116", "NODELIST.123"}, "NODELIST.116"},
        {"the joining blank ends the word", {"ab", "cd"}, "ab"},
        {"blank-only arguments before the word", {"", "  ", "\x01", "lists/*"}, "lists/*"},
        {"a blank inside one argument", {"NODELIST.116 NODELIST.123"}, "NODELIST.116"},
        {"leading blanks inside the argument", {"   x.1"}, "x.1"},
        {"a tab ends the word", {"ab\tcd"}, "ab"},
        {"control bytes end the word and lead nothing", {"\x1f\x01" "ab\x1f" "cd"}, "ab"},
        {"bytes above 127 belong to the word", {"\xe4\xff.1"}, "\xe4\xff.1"},
        {"DEL belongs to the word", {"a\x7f" "b"}, "a\x7f" "b"},
        {"a 300-byte word is cut to 255", {longWord + " rest"}, std::string(255, 'N')},
    };
    for (const WordCase& c : cases) EXPECT_EQ(wordOf(c.args), c.word) << c.what;
}

struct ExtensionCase {
    const char* name;
    bool numeric;
};

TEST(HasNumericExtension, AcceptsOnlyAnIntegerInTheFirstThreeAfterTheFirstDot) {
    // The expected answers agree with toInteger on the three characters considered: "$1F" and "
    // 12" are numbers, "12A" stops at the 'A', and a lone sign or '$' lacks its digit.
    const ExtensionCase cases[] = {
        {"NODELIST.123", true},
        {"NODELIST.7", true},
        {"NODELIST.-12", true},
        {"NODELIST.+12", true},
        {"NODELIST.$1F", true},
        {"NODELIST.$1f", true},
        {"NODELIST. 12", true},
        {"NODELIST.1234", true},   // only the first three count
        {"NODELIST.12A4", false},  // ... and they must read as a number
        {"NODELIST.TXT", false},
        {"NODELIST.ZIP", false},
        {"NODELIST.12A", false},
        {"NODELIST.$1G", false},
        {"NODELIST.", false},
        {"NODELIST.   ", false},
        {"NODELIST.-", false},
        {"NODELIST.$", false},
        {".", false},
        {"..", false},
        {"A.B.12", false},  // the extension text is B.1
        {"NODELIST", false},
        {"", false},
        {".123", true},
    };
    for (const ExtensionCase& c : cases) EXPECT_EQ(hasNumericExtension(c.name), c.numeric) << c.name;
}

// findNodelist on success; the paths that end the process are run end to end.
class FindNodelist : public ::testing::Test {
protected:
    void SetUp() override { takeStatus(); }

    // findNodelist overwrites the pattern with its result, so each call assigns the pattern anew
    // and hands back a copy that a later call cannot change.
    std::string chosenFor(const std::string& pattern) {
        WorkingDirectory here(dir.path());
        assign(nodelistName, TextView(pattern));
        findNodelist();
        return std::string(nodelistName.view());
    }

    // GoogleTest constructs the fixture anew for each test, so no test sees the files of another
    // through this member.
    TempDir dir;
};

TEST_F(FindNodelist, TakesTheFirstAcceptableNameOfTheNewest) {
    for (const char* name : {"NODELIST", "NODELIST.0ZP", "NODELIST.123", "NODELIST.116", "nodelist.100"}) {
        writeFile(dir / name, "");
        setModifiedTime(dir / name, 1700000000);
    }
    // Of equal times, byte order.
    EXPECT_EQ(chosenFor("nodelist.*"), "NODELIST.116");
    // A newer entry that does not pass is passed over.
    setModifiedTime(dir / "NODELIST.0ZP", 1700000300);
    // Now 0ZP is the newest by 100 seconds, but its extension is no number. This entry comes next
    // and beats the older 116 and 123, although it sorts after them in byte order ('N' is 0x4E,
    // 'n' is 0x6E).
    setModifiedTime(dir / "nodelist.100", 1700000200);
    EXPECT_EQ(chosenFor("nodelist.*"), "nodelist.100");
    setModifiedTime(dir / "NODELIST.123", 1700000200, 1);
    EXPECT_EQ(chosenFor("nodelist.*"), "NODELIST.123");
}

// Pattern and file differ in case only, so the result shows that the name is taken from the
// directory entry and not from the pattern.
TEST_F(FindNodelist, KeepsTheEntrysOwnSpelling) {
    writeFile(dir / "NODELIST.123", "");
    EXPECT_EQ(chosenFor("nodelist.123"), "NODELIST.123");
}

// A.B.12 precedes Z.9 in byte order, but its extension text B.1 is no number, which leaves Z.9 as
// the only acceptable name.
TEST_F(FindNodelist, PassesOverDotEntriesAndDoubleDots) {
    writeFile(dir / "A.B.12", "");
    writeFile(dir / "Z.9", "");
    EXPECT_EQ(chosenFor("*"), "Z.9");
}

// The directory part steers the search but is absent from the result, so nodelistName alone no
// longer tells where the entry lies.
TEST_F(FindNodelist, LeavesThePlainNameForAPatternWithADirectory) {
    ASSERT_EQ(mkdir((dir / "lists").c_str(), 0755), 0);
    writeFile(dir / "lists/NODELIST.123", "");
    EXPECT_EQ(chosenFor("lists/NODELIST.*"), "NODELIST.123");
}

// The directory is one second newer than the file and wins, so the choice rests on name and time,
// not on the kind of entry. Both times are set after the entries exist, since creating them stamps
// the current time.
TEST_F(FindNodelist, AcceptsADirectoryWithANumericExtension) {
    ASSERT_EQ(mkdir((dir / "NODELIST.001").c_str(), 0755), 0);
    writeFile(dir / "NODELIST.123", "");
    setModifiedTime(dir / "NODELIST.123", 1700000000);
    setModifiedTime(dir / "NODELIST.001", 1700000001);
    EXPECT_EQ(chosenFor("nodelist.*"), "NODELIST.001");
}

}  // namespace
