// The runs that end before a new VELDRAN.INP exists, each with its message,
// its exit code and exactly the files it leaves; among them a second run in a
// directory where another one is busy.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/console_texts.h"
#include "support/listing.h"
#include "support/process_watch.h"
#include "support/run_binary.h"
#include "support/one_net_lists.h"
#include "support/test_files.h"

namespace {

using namespace std::string_literals;

const std::string NodePhase = NodePhaseHeader + "Net 2:2401  Net_Alpha\r\n" + NodePhaseEnd;
const std::string CompleteRun =
    NodePhase + pointPhaseHeader("points24.123") + pointPhaseNets("2401 ") + MergeHeader + RunCompleted;

struct EarlyEndCase {
    const char* what;
    void (*arrange)(const TempDir& dir);  // after the old VELDRAN.INP
    bool lockHeld;                        // another process holds VELDRAN.LCK during the run
    std::string console;
    int exitCode;
    Listing files;  // everything in the directory after the run
};

void noMore(const TempDir&) {}

void makeDirectory(const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path; }

TEST(EarlyEnd, EachEndsWithItsCodeAndLeavesTheOldOutput) {
    const std::string old = "= " + OldOutput;
    const EarlyEndCase cases[] = {
        {"no nodelist", noMore, false, NoNodelistMessage, 1,
         {{"VELDRAN.INP", old}}},
        {"the nodelist cannot be opened",
         [](const TempDir& dir) { makeDirectory(dir / "NODELIST.123"); }, false, "Lesefehler:NODELIST.123\r\n", 2,
         {{"NODELIST.123", "<dir>"}, {"VELDRAN.II1", "= "}, {"VELDRAN.INP", old}, {"VELDRAN.LCK", "= "}}},
        {"VELDRAN.II1 cannot be created",
         [](const TempDir& dir) {
             writeFile(dir / "NODELIST.123", OneNetNodelist);
             makeDirectory(dir / "VELDRAN.II1");
         },
         false, "Schreibfehler:VELDRAN.II1\r\n", 2,
         {{"NODELIST.123", "= " + OneNetNodelist}, {"VELDRAN.II1", "<dir>"}, {"VELDRAN.INP", old}, {"VELDRAN.LCK", "= "}}},
        {"neither the nodelist opens nor VELDRAN.II1 can be created",
         [](const TempDir& dir) {
             makeDirectory(dir / "NODELIST.123");
             makeDirectory(dir / "VELDRAN.II1");
         },
         false, "Lesefehler:NODELIST.123\r\n", 2,
         {{"NODELIST.123", "<dir>"}, {"VELDRAN.II1", "<dir>"}, {"VELDRAN.INP", old}, {"VELDRAN.LCK", "= "}}},
        {"no point list", [](const TempDir& dir) { writeFile(dir / "NODELIST.123", OneNetNodelist); }, false,
         NodePhase + crlfLines({"Lesefehler:points24.123", "Lesefehler:points24.116", "Lesefehler:points24.130"}) +
             PointlistAdvice,
         2,
         {{"NODELIST.123", "= " + OneNetNodelist},
          {"VELDRAN.II1", "= " + OneNetNodeLines},
          {"VELDRAN.INP", old},
          {"VELDRAN.LCK", "= "}}},
        {"another run holds the lock",
         [](const TempDir& dir) {
             writeFile(dir / "NODELIST.123", OneNetNodelist);
             writeFile(dir / "POINTS24.123", OneNetPointlist);
         },
         true, OtherRunMessage, 3,
         {{"NODELIST.123", "= " + OneNetNodelist},
          {"POINTS24.123", "= " + OneNetPointlist},
          {"VELDRAN.INP", old},
          {"VELDRAN.LCK", "= "}}},
        {"the lock file cannot be opened",
         [](const TempDir& dir) {
             writeFile(dir / "NODELIST.123", OneNetNodelist);
             writeFile(dir / "POINTS24.123", OneNetPointlist);
             makeDirectory(dir / "VELDRAN.LCK");
         },
         false, "Schreibfehler:VELDRAN.LCK\r\n", 2,
         {{"NODELIST.123", "= " + OneNetNodelist},
          {"POINTS24.123", "= " + OneNetPointlist},
          {"VELDRAN.INP", old},
          {"VELDRAN.LCK", "<dir>"}}},
    };
    for (const EarlyEndCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeFile(dir / "VELDRAN.INP", OldOutput);
        c.arrange(dir);
        int lock = -1;
        if (c.lockHeld) {
            lock = open((dir / "VELDRAN.LCK").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            ASSERT_GE(lock, 0);
            if (underWine()) {
                // wine keeps a Windows lock as a POSIX record lock, which flock does not meet.
                struct flock whole = {};
                whole.l_type = F_WRLCK;
                whole.l_whence = SEEK_SET;
                ASSERT_EQ(fcntl(lock, F_SETLK, &whole), 0);
            } else {
                ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
            }
        }

        RunResult run = runConverterIn(dir.path());
        if (lock >= 0) close(lock);

        EXPECT_EQ(visible(run.output), visible(c.console));
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(shown(listingOf(dir)), shown(c.files));
    }
}

TEST(EarlyEnd, SecondRunWhileTheFirstIsInItsNodePhaseEndsWithCodeThreeAndChangesNothing) {
    if (underWine()) GTEST_SKIP() << "POSIX only: a FIFO and SIGSTOP hold the first run";
    TempDir dir;
    ASSERT_EQ(mkfifo((dir / "NODELIST.123").c_str(), 0644), 0);
    writeFile(dir / "POINTS24.123", OneNetPointlist);
    writeFile(dir / "VELDRAN.INP", OldOutput);
    RunningConverter first = startConverterIn(dir.path());
    int writer = openWhenReaderWaits(dir / "NODELIST.123");
    if (writer < 0) {
        kill(first.pid, SIGKILL);
        finishConverter(first);
        FAIL() << "the first run never opened the nodelist";
    }
    // The first run reads its nodelist, then is held in the middle of it.
    EXPECT_TRUE(writeAll(writer, ZoneAndRegion + NetAlpha));
    EXPECT_TRUE(waitUntilBlockedOnRead(first.pid, writer));
    kill(first.pid, SIGSTOP);
    EXPECT_TRUE(waitUntil([&] { return processState(first.pid) == 'T'; }));
    const Listing during = listingOf(dir);
    EXPECT_EQ(shown(during), shown({{"NODELIST.123", "<fifo>"},
                                    {"POINTS24.123", "= " + OneNetPointlist},
                                    {"VELDRAN.II1", "= "},
                                    {"VELDRAN.INP", "= " + OldOutput},
                                    {"VELDRAN.LCK", "= "}}));

    // Collected with a deadline: a second run that went on would wait on the FIFO.
    RunningConverter started = startConverterIn(dir.path());
    RunResult second = finishWithin(started);

    EXPECT_EQ(visible(second.output), visible(OtherRunMessage));
    EXPECT_EQ(second.exitCode, 3);
    EXPECT_EQ(shown(listingOf(dir)), shown(during));

    kill(first.pid, SIGCONT);
    EXPECT_TRUE(writeAll(writer, NextRegion));
    close(writer);
    RunResult completed = finishWithin(first);
    EXPECT_EQ(visible(completed.output), visible(CompleteRun));
    EXPECT_EQ(completed.exitCode, 0);
    EXPECT_EQ(shown(listingOf(dir)), shown({{"NODELIST.123", "<fifo>"},
                                            {"POINTS24.123", "= " + OneNetPointlist},
                                            {"VELDRAN.INP", "= " + OneNetOutput},
                                            {"VELDRAN.LCK", "= "}}));
}

struct NulNameCase {
    const char* what;
    std::string nodelist;   // its name, given as the argument
    std::string cutName;    // what the third name would open if cut at its NUL
    std::string consoleNames;  // the three Lesefehler lines
};

// The week after adds 7 to the last byte of the name, and a NUL comes out of
// 0xF9, or of a 0xFF that takes a carry. The nodelist's extension is what
// follows its first '.', so such names reach the point list search.
TEST(EarlyEnd, PointListNameWithANulByteNeverOpens) {
    if (underWine()) GTEST_SKIP() << "POSIX only: file names that are not UTF-8";
    const NulNameCase cases[] = {
        {"the units byte 0xF9", "N.12345678\xF9", "points24678",
         "Lesefehler:points24678\xF9\r\nLesefehler:points24678\xF2\r\nLesefehler:points24678\0\r\n"s},
        {"the tens byte 0xFF with a carry", "N.1234567\xFF" "5", "points2467",
         "Lesefehler:points2467\xFF" "5\r\nLesefehler:points2467\xFE" "8\r\nLesefehler:points2467\0" "2\r\n"s},
    };
    for (const NulNameCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeFile(dir / c.nodelist, OneNetNodelist);
        writeFile(dir / c.cutName, OneNetPointlist);

        RunResult run = runConverterIn(dir.path(), {c.nodelist});

        EXPECT_EQ(visible(run.output), visible(NodePhase + c.consoleNames + PointlistAdvice));
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(shown(listingOf(dir)), shown({{c.nodelist, "= " + OneNetNodelist},
                                                {c.cutName, "= " + OneNetPointlist},
                                                {"VELDRAN.II1", "= " + OneNetNodeLines},
                                                {"VELDRAN.LCK", "= "}}));
    }
}

}  // namespace
