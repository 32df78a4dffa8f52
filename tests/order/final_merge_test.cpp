/*
 * Checks the merge of the node lines in VELDRAN.II1 and the point lines in VELDRAN.II2 into
 * VELDRAN.INP by address key. One test runs small written-out inputs and compares the exact
 * output, the file states and the erasing of the inputs. The other makes random, partly damaged
 * inputs and demands the same bytes from both ways of merging. Each round writes the inputs,
 * merges, then reads the output back, and the result of the file work shows in the shared
 * fileStatus.
 */
#include "order/final_merge.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "state/run_state.h"
#include "support/test_files.h"
#include "files/console.h"

using namespace nl2veldran;

namespace {

// One merge: each string but the first is the whole content of a file, line ends included, and the
// first names the case in failure messages.
struct MergeCase {
    const char* what;
    std::string nodeLines;
    std::string pointLines;
    std::string merged;
};

class FinalMergeTest : public ::testing::Test {
protected:
    void SetUp() override { takeStatus(); }
    void TearDown() override { takeStatus(); }

    TempDir dir;
    // Declared after dir because it is built from dir's path; members are destroyed in reverse
    // order, so it goes before the directory does.
    WorkingDirectory inDir{dir.path()};
};

// A node line cut to 55 characters by the sorted run: its address has no ')'.
const std::string CutNodeLine = "49-6151#A VERY LONG PLACE NAME THAT FILLS TH (2:2426/12";

// On equal keys the node line goes first: 2401/5 and 2401/5.1 both give 2:401/0005. Three-digit
// nets lead because a four-digit net loses its first digit in the key, so 2:240/0003 sorts before
// 2:401/0005.
TEST_F(FinalMergeTest, MergesByKeyWithEachNodeBeforeItsPoints) {
    // With no ')' the rest of the line counts, so the key is 2:426/0012: after point 5.1 and, as a
    // node on a tie, before point 12.1.
    ASSERT_EQ(CutNodeLine.size(), 55u);
    const MergeCase cases[] = {
        {"the worked example",
         crlfLines({"49-30#ALPHADORF (2:2401/0)H", "49-30#ALPHADORF (2:2401/5)", "49-331#BETAHEIM (2:2401/17)"}),
         crlfLines({"49-30#ALPHADORF (2:2401/5.1)P", "49-30#ALPHADORF (2:2401/5.2)P", "49-331#BETAHEIM (2:2401/20.1)P"}),
         crlfLines({"49-30#ALPHADORF (2:2401/0)H", "49-30#ALPHADORF (2:2401/5)", "49-30#ALPHADORF (2:2401/5.1)P",
                    "49-30#ALPHADORF (2:2401/5.2)P", "49-331#BETAHEIM (2:2401/17)", "49-331#BETAHEIM (2:2401/20.1)P"})},
        {"the points run out first: every node line after them follows",
         crlfLines({"49-30#A (2:2401/0)H", "49-30#B (2:2401/5)", "49-30#C (2:2401/17)", "49-30#D (2:2401/30)",
                    "49-40#E (2:2402/0)H"}),
         crlfLines({"49-30#B (2:2401/5.1)P"}),
         crlfLines({"49-30#A (2:2401/0)H", "49-30#B (2:2401/5)", "49-30#B (2:2401/5.1)P", "49-30#C (2:2401/17)",
                    "49-30#D (2:2401/30)", "49-40#E (2:2402/0)H"})},
        {"a point without its node stands where its key puts it; three-digit nets first",
         crlfLines({"49-30#A (2:240/0)H", "49-30#B (2:2401/5)", "49-30#C (2:2401/17)"}),
         crlfLines({"49-30#X (2:240/3.1)P", "49-30#Y (2:2401/10.1)P", "49-30#Z (2:2402/1.1)P"}),
         crlfLines({"49-30#A (2:240/0)H", "49-30#X (2:240/3.1)P", "49-30#B (2:2401/5)", "49-30#Y (2:2401/10.1)P",
                    "49-30#C (2:2401/17)", "49-30#Z (2:2402/1.1)P"})},
        {"a cut line is placed by the key left in it and written as held",
         crlfLines({"49-6151#HOST (2:2426/0)H", CutNodeLine}),
         crlfLines({"49-6151#P (2:2426/5.1)P", "49-6151#Q (2:2426/12.1)P", "49-6151#R (2:2426/20.1)P"}),
         crlfLines({"49-6151#HOST (2:2426/0)H", "49-6151#P (2:2426/5.1)P", CutNodeLine, "49-6151#Q (2:2426/12.1)P",
                    "49-6151#R (2:2426/20.1)P"})},
        {"no points: a copy of the node lines",
         crlfLines({"49-30#A (2:2401/0)H", "49-30#B (2:2401/5)"}), "",
         crlfLines({"49-30#A (2:2401/0)H", "49-30#B (2:2401/5)"})},
        {"no nodes: a copy of the point lines", "",
         crlfLines({"49-30#B (2:2401/5.1)P", "49-30#B (2:2401/5.2)P"}),
         crlfLines({"49-30#B (2:2401/5.1)P", "49-30#B (2:2401/5.2)P"})},
        {"both empty: an empty output", "", "", ""},
    };
    for (const MergeCase& c : cases) {
        writeFile(dir / "VELDRAN.II1", c.nodeLines);
        writeFile(dir / "VELDRAN.II2", c.pointLines);
        // Old content must be replaced completely, even when both inputs are empty and nothing is
        // merged.
        writeFile(dir / "VELDRAN.INP", "left from an earlier run\r\n");
        mergeIntermediates();
        EXPECT_EQ(listFile.state, FileState::Closed) << c.what;
        EXPECT_EQ(runFile.state, FileState::Closed) << c.what;
        EXPECT_EQ(secondRunFile.state, FileState::Closed) << c.what;
        EXPECT_EQ(fileStatus, 0) << c.what;
        eraseIntermediates();
        EXPECT_EQ(fileStatus, 0) << c.what;
        // The fallback text keeps a missing output apart from an empty one, which the last case
        // expects.
        EXPECT_EQ(visible(readFile(dir / "VELDRAN.INP").value_or("<missing>")), visible(c.merged)) << c.what;
        EXPECT_FALSE(exists(dir / "VELDRAN.II1")) << c.what;
        EXPECT_FALSE(exists(dir / "VELDRAN.II2")) << c.what;
    }
}

// A working file of map lines in rising key order with repeats, as the
// phases leave them, now and then with what a damaged one may hold: lines out
// of order, an empty line, a line ended by CR alone or by LF, a line longer
// than 255 characters, a Ctrl-Z, a "(2" in the location. Long enough at
// times to cross block ends anywhere.
std::string randomWorkingFile(std::mt19937& random, bool points) {
    std::string file;
    int lines = random() % 4 == 0 ? int(random() % 900) : int(random() % 40);
    int net = 240 + int(random() % 3);
    int node = 0;
    for (int i = 0; i < lines; ++i) {
        // The node rises by 0 to 3 on about one line in eight, so long stretches share one key.
        if (random() % 8 == 0) node += int(random() % 4);
        if (random() % 50 == 0) {
            // A three-digit net jumps to 2400 or above, which sorts later. A four-digit net stays
            // or rises by one; where it stays, the node restarts at 0 and the keys step back.
            net = net < 1000 ? 2400 + int(random() % 3) : net + int(random() % 2);
            node = 0;
        }
        std::string location = std::string(random() % 30, 'O');
        // The first "(2" decides, so this line's key begins with 2:240/ whatever net follows.
        if (random() % 40 == 0) location += "(2:240/3) A.D.";
        std::string line = "49-40#" + location + " (2:" + std::to_string(net) + "/" +
                           std::to_string(random() % 30 == 0 ? int(random() % 20000) : node);
        line += points ? "." + std::to_string(random() % 30) + ")P" : (random() % 10 == 0 ? ")H" : ")");
        // An emptied line has the key 0000, which sorts before every key starting with "2:".
        switch (random() % 200) {
            case 0: line.clear(); break;
            case 1: line += std::string(300, 'X'); break;
            case 2: line += "\x1a"; break;
            default: break;
        }
        int end = int(random() % 100);
        file += line + (end == 0 ? "\r" : end == 1 ? "\n" : "\r\n");
    }
    return file;
}

TEST_F(FinalMergeTest, MergeInRunsEqualsTheMergeLineByLine) {
    // The fixed seed gives the same files on each run, so a reported case number can be
    // reproduced.
    std::mt19937 random(2426);
    for (int i = 0; i < 400; ++i) {
        std::string nodeLines = randomWorkingFile(random, false);
        std::string pointLines = randomWorkingFile(random, true);
        std::string merged[2];
        // The line-by-line way comes first and serves as the reference in merged[0].
        const MergeSteps ways[] = {MergeSteps::LineByLine, MergeSteps::Runs};
        for (int way = 0; way < 2; ++way) {
            writeFile(dir / "VELDRAN.II1", nodeLines);
            writeFile(dir / "VELDRAN.II2", pointLines);
            MergeOutcome outcome = mergeIntermediates(ways[way]);
            EXPECT_TRUE(outcome.complete);
            EXPECT_EQ(fileStatus, 0);
            merged[way] = readFile(dir / "VELDRAN.INP").value_or("<missing>");
        }
        // Stops at the first difference, since the message prints both inputs in full.
        ASSERT_EQ(visible(merged[1]), visible(merged[0])) << "case " << i << "\nnode lines:\n"
                                                        << visible(nodeLines) << "\npoint lines:\n"
                                                        << visible(pointLines);
    }
}

}  // namespace
