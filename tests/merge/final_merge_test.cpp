#include "merge/final_merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "platform/in_memory.h"
#include "state/run_state.h"
#include "support/bytes.h"

using namespace nl2veldran;

namespace {

const std::string OldOutput = "left from an earlier run\r\n";
const std::string NodeLines = crlfLines({"49-30#ALPHADORF (2:2401/0)H", "49-30#ALPHADORF (2:2401/5)"});
const std::string PointLines = crlfLines({"49-30#ALPHADORF (2:2401/5.1)P"});
const std::string Merged =
    crlfLines({"49-30#ALPHADORF (2:2401/0)H", "49-30#ALPHADORF (2:2401/5)", "49-30#ALPHADORF (2:2401/5.1)P"});

struct MergeCase {
    const char* what;
    std::string nodeLines;
    std::string pointLines;
    std::string merged;
};

// Each case starts in an empty directory in memory with a clear status.
class FinalMergeTest : public ::testing::Test {
protected:
    void SetUp() override {
        memory::reset();
        startRun();
    }

    // The working files and an old VELDRAN.INP, as the phases before leave them.
    static void putWorkingFiles(const std::string& nodeLines = NodeLines, const std::string& pointLines = PointLines) {
        memory::putFile("VELDRAN.II1", nodeLines);
        memory::putFile("VELDRAN.II2", pointLines);
        memory::putFile("VELDRAN.INP", OldOutput);
    }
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
        // The key follows the first "(2": a '(' in the place name before it is no address.
        {"a place name holding a bracket",
         crlfLines({"49-30#A(B) (2:2401/5)", "49-30#Z(A (2:2401/17)"}),
         crlfLines({"49-30#Q(Z (2:2401/5.1)P", "49-30#Q(A (2:2401/17.1)P"}),
         crlfLines({"49-30#A(B) (2:2401/5)", "49-30#Q(Z (2:2401/5.1)P", "49-30#Z(A (2:2401/17)",
                    "49-30#Q(A (2:2401/17.1)P"})},
        {"no points: a copy of the node lines",
         crlfLines({"49-30#A (2:2401/0)H", "49-30#B (2:2401/5)"}), "",
         crlfLines({"49-30#A (2:2401/0)H", "49-30#B (2:2401/5)"})},
        {"no nodes: a copy of the point lines", "",
         crlfLines({"49-30#B (2:2401/5.1)P", "49-30#B (2:2401/5.2)P"}),
         crlfLines({"49-30#B (2:2401/5.1)P", "49-30#B (2:2401/5.2)P"})},
        {"both empty: an empty output", "", "", ""},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.what);
        memory::reset();
        putWorkingFiles(c.nodeLines, c.pointLines);
        MergeOutcome outcome = mergeIntermediates();
        EXPECT_TRUE(outcome.complete);
        EXPECT_EQ(listFile.state, FileState::Closed);
        EXPECT_EQ(runFile.state, FileState::Closed);
        EXPECT_EQ(secondRunFile.state, FileState::Closed);
        EXPECT_EQ(fileStatus, 0);
        eraseIntermediates();
        EXPECT_EQ(fileStatus, 0);
        EXPECT_EQ(visible(memory::fileBytes("VELDRAN.INP").value_or("<missing>")), visible(c.merged));
        EXPECT_EQ(memory::fileNames(), std::vector<std::string>{"VELDRAN.INP"});
    }
}

// The events of the calls whose text begins with one of `verbs`.
std::vector<std::string> eventsOf(std::initializer_list<const char*> verbs) {
    std::vector<std::string> picked;
    for (const std::string& event : memory::events()) {
        for (const char* verb : verbs) {
            if (event.rfind(verb, 0) == 0) picked.push_back(event);
        }
    }
    return picked;
}

// A power cut after the rename must find the new lines on the disk under the
// new name: they are forced out before the rename, and the rename itself after it.
TEST_F(FinalMergeTest, TheNewFileIsOnTheDiskBeforeItsRenameAndTheRenameAfterIt) {
    putWorkingFiles();
    ASSERT_TRUE(mergeIntermediates().complete);
    EXPECT_EQ(eventsOf({"create", "write", "flush", "close", "rename", "copy"}),
              (std::vector<std::string>{"create VELDRAN.TMP", "copy permissions VELDRAN.INP",
                                        "copy attributes VELDRAN.INP", "write VELDRAN.TMP", "flush VELDRAN.TMP",
                                        "close VELDRAN.II1", "close VELDRAN.II2", "close VELDRAN.TMP",
                                        "rename VELDRAN.TMP VELDRAN.INP", "flush directory"}));
    EXPECT_EQ(memory::fileBytes("VELDRAN.INP"), Merged);
}

struct FailureCase {
    const char* what;
    memory::Call call;
    std::size_t nth;
    const char* name;  // the file the outcome names
    FailureSide side;
};

// Each failure of the replacement leaves the old VELDRAN.INP and both working
// files, removes the VELDRAN.TMP the merge made, and is named as VELDRAN.INP:
// the user knows no VELDRAN.TMP. A working file that fails is named itself.
TEST_F(FinalMergeTest, EachFailureIsLatchedAndNamedAndLeavesTheOldOutput) {
    const FailureCase cases[] = {
        {"opening VELDRAN.II1", memory::Call::OpenForReading, 1, "VELDRAN.II1", FailureSide::Read},
        {"opening VELDRAN.II2", memory::Call::OpenForReading, 2, "VELDRAN.II2", FailureSide::Read},
        {"creating VELDRAN.TMP", memory::Call::Create, 1, "VELDRAN.INP", FailureSide::Write},
        {"copying the permissions", memory::Call::CopyPermissions, 1, "VELDRAN.INP", FailureSide::Write},
        {"reading VELDRAN.II1", memory::Call::Read, 1, "VELDRAN.II1", FailureSide::Read},
        {"reading VELDRAN.II2", memory::Call::Read, 2, "VELDRAN.II2", FailureSide::Read},
        {"writing VELDRAN.TMP", memory::Call::Write, 1, "VELDRAN.INP", FailureSide::Write},
        {"forcing VELDRAN.TMP to the disk", memory::Call::FlushToDisk, 1, "VELDRAN.INP", FailureSide::Write},
        {"closing VELDRAN.II1", memory::Call::Close, 1, "VELDRAN.II1", FailureSide::Read},
        {"closing VELDRAN.II2", memory::Call::Close, 2, "VELDRAN.II2", FailureSide::Read},
        {"renaming VELDRAN.TMP", memory::Call::Replace, 1, "VELDRAN.INP", FailureSide::Write},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        memory::reset();
        startRun();
        putWorkingFiles();
        memory::failCall(c.call, c.nth, EIO);
        MergeOutcome outcome = mergeIntermediates();
        EXPECT_FALSE(outcome.complete);
        EXPECT_NE(fileStatus, 0);
        EXPECT_EQ(outcome.failure.name.view(), c.name);
        EXPECT_EQ(outcome.failure.side, c.side);
        EXPECT_EQ(memory::fileNames(), (std::vector<std::string>{"VELDRAN.II1", "VELDRAN.II2", "VELDRAN.INP"}));
        EXPECT_EQ(memory::fileBytes("VELDRAN.INP"), OldOutput);
        EXPECT_EQ(memory::fileBytes("VELDRAN.II1"), NodeLines);
        EXPECT_EQ(memory::fileBytes("VELDRAN.II2"), PointLines);
        EXPECT_EQ(listFile.state, FileState::Closed);
        EXPECT_EQ(runFile.state, FileState::Closed);
        EXPECT_EQ(secondRunFile.state, FileState::Closed);
    }
}

// The new lines were forced to the disk before the rename: a close of
// VELDRAN.TMP that fails then loses nothing, and the merge is complete.
TEST_F(FinalMergeTest, ACloseThatFailsAfterTheLinesWereForcedOutLeavesACompleteMerge) {
    putWorkingFiles();
    memory::failCall(memory::Call::Close, 3, EIO);
    EXPECT_TRUE(mergeIntermediates().complete);
    EXPECT_EQ(fileStatus, 0);
    EXPECT_EQ(memory::fileBytes("VELDRAN.INP"), Merged);
    EXPECT_EQ(memory::fileNames(), (std::vector<std::string>{"VELDRAN.II1", "VELDRAN.II2", "VELDRAN.INP"}));
    EXPECT_EQ(eventsOf({"close", "rename"}),
              (std::vector<std::string>{"close VELDRAN.II1", "close VELDRAN.II2", "close VELDRAN.TMP failed",
                                        "rename VELDRAN.TMP VELDRAN.INP"}));
}

// The new file is in place when only the directory could not be forced out:
// a power cut in the next moments could cost the new name, nothing else.
TEST_F(FinalMergeTest, ADirectoryThatCannotBeForcedToTheDiskLeavesACompleteMerge) {
    putWorkingFiles();
    memory::failCall(memory::Call::FlushDirectory, 1, EIO);
    EXPECT_TRUE(mergeIntermediates().complete);
    EXPECT_EQ(fileStatus, 0);
    EXPECT_EQ(memory::fileBytes("VELDRAN.INP"), Merged);
    EXPECT_EQ(memory::events().back(), "flush directory failed");
}

// Attributes that cannot be carried over would let other readers in or shut
// them out: the old file is written in place instead.
TEST_F(FinalMergeTest, AttributesThatCannotBeCarriedOverMakeAnInPlaceMerge) {
    putWorkingFiles();
    memory::failCall(memory::Call::CopyAttributes, 1, EIO);
    EXPECT_TRUE(mergeIntermediates().complete);
    EXPECT_EQ(memory::fileBytes("VELDRAN.INP"), Merged);
    EXPECT_EQ(eventsOf({"create", "remove", "rename"}),
              (std::vector<std::string>{"create VELDRAN.TMP", "remove VELDRAN.TMP", "create VELDRAN.INP"}));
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
        if (random() % 8 == 0) node += int(random() % 4);
        if (random() % 50 == 0) {
            net = net < 1000 ? 2400 + int(random() % 3) : net + int(random() % 2);
            node = 0;
        }
        std::string location = std::string(random() % 30, 'O');
        if (random() % 40 == 0) location += "(2:240/3) A.D.";
        std::string line = "49-40#" + location + " (2:" + std::to_string(net) + "/" +
                           std::to_string(random() % 30 == 0 ? int(random() % 20000) : node);
        if (points) {
            line += '.';
            line += std::to_string(random() % 30);
            line += ")P";
        } else {
            line += random() % 10 == 0 ? ")H" : ")";
        }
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

// What a merge left: its outcome, the files with their bytes, and what was
// done to them, in order.
std::string mergeLeft(MergeSteps steps) {
    MergeOutcome outcome = mergeIntermediates(steps);
    std::string left = "complete " + std::to_string(outcome.complete) + ", status " + std::to_string(fileStatus) +
                       ", failure " + std::string(outcome.failure.name.view()) + "\n";
    for (const std::string& name : memory::fileNames()) {
        left += name + ": " + visible(memory::fileBytes(name).value_or("")) + "\n";
    }
    for (const std::string& event : memory::events()) left += event + "\n";
    return left;
}

// Block ends fall anywhere through short reads, and the disk fills at any
// place: the merge in runs leaves what the merge line by line leaves.
TEST_F(FinalMergeTest, MergeInRunsEqualsTheMergeLineByLine) {
    std::mt19937 random(2426);
    for (int i = 0; i < 2000; ++i) {
        std::string nodeLines = randomWorkingFile(random, false);
        std::string pointLines = randomWorkingFile(random, true);
        std::size_t shortRead = random() % 3 == 0 ? 1 + random() % 6 : 0;
        std::size_t room = random() % 4 == 0 ? random() % (nodeLines.size() + pointLines.size() + 1) : 0;
        std::string left[2];
        const MergeSteps ways[] = {MergeSteps::LineByLine, MergeSteps::Runs};
        for (int way = 0; way < 2; ++way) {
            memory::reset();
            startRun();
            putWorkingFiles(nodeLines, pointLines);
            if (shortRead > 0) memory::shortenRead(shortRead);
            if (room > 0) memory::limitWrites(room);
            left[way] = mergeLeft(ways[way]);
        }
        ASSERT_EQ(left[1], left[0]) << "case " << i;
    }
}

}  // namespace
