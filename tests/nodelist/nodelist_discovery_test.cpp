/*
 * Follows the way from the command line to the chosen nodelist: arguments are split into words,
 * names are judged by their dots and extension, and findNodelist picks one entry among all matches
 * by time and spelling. The splitting and the name rules are tested alone through tables. The
 * FindNodelist fixture then builds directories in memory with set times and folds the outcome,
 * together with the shared nodelistDirectory and nodelistName, into one string for each search.
 */
#include "nodelist/nodelist_discovery.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/in_memory.h"
#include "state/run_state.h"
#include "support/bytes.h"

using namespace nl2veldran;

namespace {

// Builds an argument vector like the one main receives: program name first, null pointer last. The
// strings are taken by value because argv needs writable pointers into them, and they must live
// until the call returns.
std::vector<std::string> wordsOf(std::vector<std::string> args) {
    std::vector<char*> argv;
    std::string program = "nl2veldran";
    argv.push_back(program.data());
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // The closing null is not counted: two arguments make four entries and an argc of 3, and no
    // arguments still give 1.
    return commandWordsOf(static_cast<int>(argv.size()) - 1, argv.data());
}

struct WordCase {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> words;
};

// Bytes from 0x00 to 0x20 end a word, and everything above belongs to it. The rows with \xe4 and
// \xff need bytes compared as unsigned; as signed values they would be negative and count as
// blanks.
TEST(CommandWordsOf, SplitsTheJoinedArgumentsAtEveryByteUpToBlank) {
    // 300 bytes are more than a one-byte length can count, so a word cut or wrapped at 255 would
    // show.
    const std::string longWord(300, 'N');
    const WordCase cases[] = {
        {"no arguments", {}, {}},
        {"only blanks", {" ", "\t", ""}, {}},
        {"one argument", {"NODELIST.123"}, {"NODELIST.123"}},
        {"two arguments, as the shell expands a pattern", {"NODELIST.116", "NODELIST.123"},
         {"NODELIST.116", "NODELIST.123"}},
        {"blank-only arguments among them", {"", "  ", "\x01", "lists/*", ""}, {"lists/*"}},
        {"a blank inside one argument", {"NODELIST.116 NODELIST.123"}, {"NODELIST.116", "NODELIST.123"}},
        {"leading and trailing blanks inside the argument", {"   x.1  "}, {"x.1"}},
        {"a tab ends a word", {"ab\tcd"}, {"ab", "cd"}},
        {"control bytes end a word and lead nothing", {"\x1f\x01" "ab\x1f" "cd"}, {"ab", "cd"}},
        {"bytes above 127 belong to the word", {"\xe4\xff.1"}, {"\xe4\xff.1"}},
        {"DEL belongs to the word", {"a\x7f" "b"}, {"a\x7f" "b"}},
        {"a 300-byte word is kept whole", {longWord + " rest"}, {longWord, "rest"}},
    };
    for (const WordCase& c : cases) EXPECT_EQ(wordsOf(c.args), c.words) << c.what;
}

struct NameCase {
    std::string name;
    bool expected;
};

// Judges only length and number of dots. NODELIST passes here although it has no extension;
// hasNumericExtension is the one that turns it down.
TEST(MayNameAList, PassesOverLongNamesAndSecondDots) {
    const NameCase cases[] = {
        {"NODELIST.358", true},
        {"NODELIST.358.gz", false},
        {"nodelist.358.bak", false},
        {"NODELIST..358", false},
        {"A.B.12", false},
        {"..", false},
        {".", true},  // passed over later: its extension is empty
        {"NODELIST", true},
        {std::string(75, 'N') + ".358", true},   // 79 characters
        {std::string(76, 'N') + ".358", false},  // 80: a line file would cut it
    };
    for (const NameCase& c : cases) EXPECT_EQ(mayNameAList(c.name), c.expected) << c.name;
}

// The extension must be exactly three characters long. The signs @, [, ` and { stand directly
// beside A, Z, a and z in ASCII, so a range that is off by one would let one of them through.
TEST(HasPackedExtension, TakesALetterAndTwoDigitsInEitherCase) {
    const NameCase cases[] = {
        {"NODELIST.Z58", true},  {"NODELIST.A58", true},  {"NODELIST.J58", true},
        {"NODELIST.R58", true},  {"nodelist.z58", true},  {"NODELIST.a00", true},
        {".Z58", true},          {"NODELIST.358", false}, {"NODELIST.ZIP", false},
        {"NODELIST.Z5", false},  {"NODELIST.Z581", false}, {"NODELIST.ZZ8", false},
        {"NODELIST.Z5A", false}, {"NODELIST.@58", false}, {"NODELIST.[58", false},
        {"NODELIST.`58", false}, {"NODELIST.{58", false}, {"NODELIST.\xc4" "58", false},
        {"NODELIST", false},     {"NODELIST.", false},
    };
    for (const NameCase& c : cases) EXPECT_EQ(hasPackedExtension(c.name), c.expected) << visible(c.name);
}

struct ExtensionCase {
    const char* name;
    bool numeric;
};

// The text judged is cut out first and read as a number second: 1234 is cut to 123 and passes,
// 12A4 is cut to 12A and fails. A leading blank, a sign or a $ before hex digits is accepted, but
// none of them is enough without a digit.
TEST(HasNumericExtension, AcceptsOnlyAnIntegerInTheFirstThreeAfterTheFirstDot) {
    const ExtensionCase cases[] = {
        {"NODELIST.123", true},
        {"NODELIST.7", true},
        {"NODELIST.-12", true},
        {"NODELIST.+12", true},
        {"NODELIST.$1F", true},
        {"NODELIST.$1f", true},
        {"NODELIST. 12", true},
        {"NODELIST.1234", true},   // only the first three count
        {"NODELIST.123A", true},   // ... whatever follows them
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

// findNodelist over directories in memory; the ends of the process are run end to end.
class FindNodelist : public ::testing::Test {
protected:
    void SetUp() override {
        memory::reset();
        startRun();
    }

    DiscoveryOutcome outcomeFor(const std::vector<std::string>& words) {
        // Both results live in shared state, so they are overwritten before each search. A search
        // that chose a list without setting the directory would show up as <unset> in front of the
        // name instead of passing with the value of the search before.
        assign(nodelistName, "");
        nodelistDirectory = "<unset>";
        return findNodelist(words);
    }

    // The chosen list as directory part and name, or what ended the search.
    std::string chosenFor(const std::vector<std::string>& words) {
        DiscoveryOutcome outcome = outcomeFor(words);
        switch (outcome.result) {
            case Discovery::Chosen:
                return nodelistDirectory + std::string(nodelistName.view());
            case Discovery::NoneFound:
                return "<none>";
            case Discovery::StillPacked:
                return "<packed " + outcome.packedName + ">";
            case Discovery::SearchFailed:
                return "<failed " + outcome.failedWord + ">";
        }
        // Reached only by a result outside the four cases; with no default label, a compiler can
        // warn when an enumerator is added.
        return "<?>";
    }

    // The files stay empty, since the choice under test depends on names and times and not on
    // content.
    static void put(const std::string& name, long long seconds) {
        memory::putFile(name, "");
        setTime(name, seconds);
    }

    static void setTime(const std::string& name, long long seconds, long nanoseconds = 0) {
        // Seconds after Base become nanoseconds. The product is about 1.7e18 and fits into 64
        // bits, whose signed limit is about 9.2e18.
        memory::setModified(name, (Base + seconds) * 1000000000 + nanoseconds);
    }

    // For the next case of a table.
    static void freshDirectory() { memory::reset(); }

    // The 64-bit type keeps the multiplication in setTime from overflowing, and the tests can give
    // small offsets that show at once which file is newer.
    static constexpr std::int64_t Base = 1700000000;
};

TEST_F(FindNodelist, TakesTheFirstAcceptableNameOfTheNewest) {
    // At equal times NODELIST.0ZP would come before NODELIST.116 in byte order, but its extension
    // is no number; nodelist.100 comes last, because capitals sort before small letters.
    for (const char* name : {"NODELIST", "NODELIST.0ZP", "NODELIST.123", "NODELIST.116", "nodelist.100"}) put(name, 0);
    // Of equal times, byte order.
    EXPECT_EQ(chosenFor({"nodelist.*"}), "NODELIST.116");
    // A newer entry that does not pass is passed over.
    setTime("NODELIST.0ZP", 300);
    // Time counts before spelling: this name now wins although it is the last in byte order.
    setTime("nodelist.100", 200);
    EXPECT_EQ(chosenFor({"nodelist.*"}), "nodelist.100");
    setTime("NODELIST.123", 200, 1);
    EXPECT_EQ(chosenFor({"nodelist.*"}), "NODELIST.123");
}

// Matching ignores case, but the name kept is the one in the directory, which a case-sensitive
// file system needs to open the file.
TEST_F(FindNodelist, KeepsTheEntrysOwnSpelling) {
    put("NODELIST.123", 0);
    EXPECT_EQ(chosenFor({"nodelist.123"}), "NODELIST.123");
}

struct PassedOverCase {
    const char* what;
    std::string newest;  // passed over although it is the newest match
    std::vector<std::string> words;
    std::string chosen;
};

TEST_F(FindNodelist, PassesOverCopiesDotEntriesAndNamesALineFileWouldCut) {
    const PassedOverCase cases[] = {
        {"a gzip copy", "NODELIST.358.gz", {"nodelist.*"}, "NODELIST.351"},
        {"a copy kept aside", "nodelist.358.bak", {"nodelist.*"}, "NODELIST.351"},
        {"a copy named itself", "NODELIST.358.gz", {"NODELIST.358.gz"}, "<none>"},
        {"two dots", "A.B.12", {"*"}, "NODELIST.351"},
        {"a name of 80 characters", std::string(76, 'N') + ".358", {"N*"}, "NODELIST.351"},
        {"a name of 79 characters is taken", std::string(75, 'N') + ".358", {"N*"}, std::string(75, 'N') + ".358"},
    };
    for (const PassedOverCase& c : cases) {
        SCOPED_TRACE(c.what);
        freshDirectory();
        put("NODELIST.351", 0);
        put(c.newest, 100);
        EXPECT_EQ(chosenFor(c.words), c.chosen);
    }
}

// The name is stored without its path, and the directory part keeps its closing slash, so that
// joining the two gives the path back. NODELIST.124 is newer but is not considered while the word
// points into lists/.
TEST_F(FindNodelist, LeavesThePlainNameAndTheDirectoryPartApart) {
    put("lists/NODELIST.123", 0);
    put("NODELIST.124", 100);
    EXPECT_EQ(chosenFor({"lists/NODELIST.*"}), "lists/NODELIST.123");
    EXPECT_EQ(std::string(nodelistName.view()), "NODELIST.123");
    EXPECT_EQ(nodelistDirectory, "lists/");
    put("/srv/lists/NODELIST.123", 0);
    EXPECT_EQ(chosenFor({"/srv/lists/nodelist.1*"}), "/srv/lists/NODELIST.123");
    EXPECT_EQ(nodelistDirectory, "/srv/lists/");
    EXPECT_EQ(chosenFor({"nodelist.1*"}), "NODELIST.124");
    // A word without a directory must still set the directory part, here to empty, in place of the
    // <unset> planted by outcomeFor.
    EXPECT_EQ(nodelistDirectory, "");
}

// The kind of an entry plays no part in the choice: the directory is one second newer and its
// extension reads as a number, so it wins over the file.
TEST_F(FindNodelist, AcceptsADirectoryWithANumericExtension) {
    memory::putDirectory("NODELIST.001");
    put("NODELIST.123", 0);
    setTime("NODELIST.001", 1);
    EXPECT_EQ(chosenFor({"nodelist.*"}), "NODELIST.001");
}

struct WordsCase {
    const char* what;
    std::vector<std::string> words;
    std::string chosen;
};

// The shell hands over every name a pattern matches, in byte order; the
// choice is the one the pattern itself would give.
TEST_F(FindNodelist, ChoosesAmongTheMatchesOfEveryWord) {
    put("NODELIST.344", 100);
    put("NODELIST.351", 200);
    put("NODELIST.358", 300);
    put("lists/NODELIST.365", 400);
    put("NODELIST.ZIP", 500);
    // By bare name NODELIST.337 would win the tie; by path the N of NODELIST.358 (0x4E) comes
    // before the o of old/ (0x6F).
    put("old/NODELIST.337", 300);  // the time of NODELIST.358: byte order of the path
    const WordsCase cases[] = {
        {"the words the shell made of NODELIST.*",
         {"NODELIST.344", "NODELIST.351", "NODELIST.358", "NODELIST.ZIP"}, "NODELIST.358"},
        {"the pattern itself", {"NODELIST.*"}, "NODELIST.358"},
        {"junk words change nothing", {"-x", "NODELIST.344", "nosuch/*", "README", "NODELIST.358"}, "NODELIST.358"},
        {"a word may name another directory", {"NODELIST.*", "lists/*"}, "lists/NODELIST.365"},
        {"the same list twice", {"NODELIST.351", "nodelist.351"}, "NODELIST.351"},
        {"equal times across directories", {"old/*", "NODELIST.358"}, "NODELIST.358"},
        {"an older word alone", {"NODELIST.344"}, "NODELIST.344"},
        {"only junk", {"README", "-x"}, "<none>"},
    };
    for (const WordsCase& c : cases) EXPECT_EQ(chosenFor(c.words), c.chosen) << c.what;
}

struct PackedCase {
    const char* what;
    std::vector<std::pair<std::string, long long>> files;  // name, seconds after Base
    std::string chosen;
};

// An unpacker gives the list the time stored in the archive, so only a packed
// list of another week counts as newer.
TEST_F(FindNodelist, NoticesThisWeeksListStillPacked) {
    // Weeks are compared by the last two digits of the extension, so Z58 belongs to 358 and also
    // to 1258. Only the newest packed list is weighed: with Z51 at 150 and Z58 at 300 against
    // NODELIST.358 at 100, Z58 is the one compared, its digits agree, and the older Z51 no longer
    // matters.
    const PackedCase cases[] = {
        {"newer, of another week", {{"NODELIST.351", 100}, {"NODELIST.Z58", 200}}, "<packed NODELIST.Z58>"},
        {"newer, in lower case", {{"NODELIST.351", 100}, {"nodelist.a58", 200}}, "<packed nodelist.a58>"},
        {"older", {{"NODELIST.358", 200}, {"NODELIST.Z51", 100}}, "NODELIST.358"},
        {"of the same time", {{"NODELIST.351", 100}, {"NODELIST.Z58", 100}}, "NODELIST.351"},
        {"newer, but unpacked already", {{"NODELIST.358", 100}, {"NODELIST.Z58", 200}}, "NODELIST.358"},
        {"the newest of several packed lists",
         {{"NODELIST.351", 100}, {"NODELIST.Z51", 150}, {"NODELIST.A58", 300}, {"NODELIST.J58", 200}},
         "<packed NODELIST.A58>"},
        {"the newest packed list is this week's, unpacked",
         {{"NODELIST.358", 100}, {"NODELIST.Z51", 150}, {"NODELIST.Z58", 300}}, "NODELIST.358"},
        {"only packed lists", {{"NODELIST.Z58", 100}, {"NODELIST.Z51", 50}}, "<packed NODELIST.Z58>"},
        {"only packed lists and others", {{"NODELIST.Z58", 100}, {"NODELIST.TXT", 150}}, "<packed NODELIST.Z58>"},
        {"a copy of a packed list is passed over", {{"NODELIST.351", 100}, {"NODELIST.Z58.bak", 200}},
         "NODELIST.351"},
        {"a longer extension counts by its last two", {{"NODELIST.1258", 100}, {"NODELIST.Z58", 200}},
         "NODELIST.1258"},
    };
    for (const PackedCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Files left from the row before would compete in this one, since every row searches with
        // the same pattern.
        freshDirectory();
        for (const auto& [name, seconds] : c.files) put(name, seconds);
        EXPECT_EQ(chosenFor({"nodelist.*"}), c.chosen);
    }
}

}  // namespace
