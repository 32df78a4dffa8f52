#include "order/final_merge.h"

#include <gtest/gtest.h>

#include <string>

#include "state/run_state.h"
#include "support/test_files.h"
#include "files/console.h"

using namespace nl2veldran;

namespace {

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
    WorkingDirectory inDir{dir.path()};
};

// A node line cut to 55 characters by the sorted run: its address has no ')'.
const std::string CutNodeLine = "49-6151#A VERY LONG PLACE NAME THAT FILLS TH (2:2426/12";

TEST_F(FinalMergeTest, MergesByKeyWithEachNodeBeforeItsPoints) {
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
        writeFile(dir / "VELDRAN.INP", "left from an earlier run\r\n");
        mergeIntermediates();
        EXPECT_EQ(listFile.state, FileState::Closed) << c.what;
        EXPECT_EQ(runFile.state, FileState::Closed) << c.what;
        EXPECT_EQ(secondRunFile.state, FileState::Closed) << c.what;
        EXPECT_EQ(fileStatus, 0) << c.what;
        eraseIntermediates();
        EXPECT_EQ(fileStatus, 0) << c.what;
        EXPECT_EQ(visible(readFile(dir / "VELDRAN.INP").value_or("<missing>")), visible(c.merged)) << c.what;
        EXPECT_FALSE(exists(dir / "VELDRAN.II1")) << c.what;
        EXPECT_FALSE(exists(dir / "VELDRAN.II2")) << c.what;
    }
}

}  // namespace
