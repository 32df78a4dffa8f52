// Whole runs that differ in the point list: which week's list is found, and
// what its boss and point lines become.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "support/console_texts.h"
#include "support/run_binary.h"
#include "support/terminal.h"
#include "support/test_files.h"

namespace {

// Two nets of the region; the nodes of net 2426 are listed out of order.
const std::string Nodelist = crlfLines({
    ";A made-up nodelist for day 123",
    "Zone,2,Zone_Two,Place_Z,Coord_Z,49-30-000,9600,CM",
    "Region,24,Region_Two_Four,Place_R,Coord_R,49-30-001,9600,CM",
    "Host,2426,Net_Nord,Nordhafen,Sysop_N,49-40-555000,9600,CM",
    ",200,Box_Two,Nordhafen,Sysop_B,49-40-555200,9600",
    ",100,Box_One,Altdorf,Sysop_A,49-4101-555100,9600",
    "Host,2427,Net_Sued,Suedberg,Sysop_S,49-89-555000,9600,CM",
    ",300,Box_Three,Suedberg,Sysop_C,49-89-555300,9600",
    "Region,25,Region_Two_Five,Place_S,Coord_S,49-30-002,9600,CM",
    "Host,2501,Net_Gamma,Town_G,Sysop_G,49-30-003,9600,CM",
});

// What the node phase makes of the two nets: the town in capitals, the phone number cut to its
// first two parts (49-4101-555100 becomes 49-4101), and an H behind the host itself, which is node
// 0. Node 100 stands before 200 although the nodelist has them the other way round, and net 2501
// of region 25 leaves no line.
const std::string NodeLines = crlfLines({
    "49-40#NORDHAFEN (2:2426/0)H",
    "49-4101#ALTDORF (2:2426/100)",
    "49-40#NORDHAFEN (2:2426/200)",
    "49-89#SUEDBERG (2:2427/0)H",
    "49-89#SUEDBERG (2:2427/300)",
});

// Each net of region 24 is announced by its number and name. The net lines are spelled out here
// while the header and the end come from the shared console texts, so an entry added to Nodelist
// has to be added here as well.
const std::string NodePhaseConsole = NodePhaseHeader + "Net 2:2426  Net_Nord\r\nNet 2:2427  Net_Sued\r\n" + NodePhaseEnd;

// The name is the one the run opened, not necessarily the one on disk. The nets are given as they
// are printed, each followed by a blank, so two nets are "2426 2427 " with the blank at the end.
std::string pointPhaseConsole(const std::string& name, const std::string& nets) {
    return pointPhaseHeader(name) + pointPhaseNets(nets);
}

const std::string MergeConsole = MergeHeader + RunCompleted;

// A boss line sets the net and node for the point lines below it until the next boss line. Under
// "2426/100" the point line ",1,P1,Town A" becomes (2:2426/100.1)P, with the phone number cut to
// 49-6151 and the town in capitals. The merge then puts each point behind the line of its own
// node.
TEST(PointPhaseRun, BossLinesGiveNetsAndNodesOfTheirPoints) {
    TempDir dir;
    writeFile(dir / "NODELIST.123", Nodelist);
    writeFile(dir / "points24.123", crlfLines({
                                        ";comment",
                                        "H1,abc,2426/100,def",
                                        ",1,P1,Town A,Person A,49-6151-111,300,XA",
                                        ",2,P2,Town B,Person B,49-6151-222,300,XA",
                                        "H1,abc,2426/200,def",
                                        ",1,P3,Town D,Person D,49-6151-333,300,XA",
                                        "H1,abc,2427/300,def",
                                        ",7,P4,Town E,Person E,49-6152-444,300,XA",
                                    }));
    RunResult run = runConverterIn(dir.path());
    EXPECT_EQ(run.exitCode, 0);
    // Net 2426 has two boss lines in the list but is printed once, since a net is shown when it
    // changes and not for each boss.
    EXPECT_EQ(visible(run.output),
              visible(NodePhaseConsole + pointPhaseConsole("points24.123", "2426 2427 ") + MergeConsole));
    // An absent file turns into "<missing>", so it fails as a readable difference instead of an
    // access to an empty optional.
    EXPECT_EQ(visible(readFile(dir / "VELDRAN.INP").value_or("<missing>")), visible(crlfLines({
                                                  "49-40#NORDHAFEN (2:2426/0)H",
                                                  "49-4101#ALTDORF (2:2426/100)",
                                                  "49-6151#TOWN A (2:2426/100.1)P",
                                                  "49-6151#TOWN B (2:2426/100.2)P",
                                                  "49-40#NORDHAFEN (2:2426/200)",
                                                  "49-6151#TOWN D (2:2426/200.1)P",
                                                  "49-89#SUEDBERG (2:2427/0)H",
                                                  "49-89#SUEDBERG (2:2427/300)",
                                                  "49-6152#TOWN E (2:2427/300.7)P",
                                              })));
    // A complete merge erases both working files; one left behind would mean the run stopped
    // halfway.
    EXPECT_FALSE(exists(dir / "VELDRAN.II1"));
    EXPECT_FALSE(exists(dir / "VELDRAN.II2"));
}

// One list on disk and what the console must say about finding it. The name on disk and the name
// opened are separate because they may differ in case.
struct WeekCase {
    const char* what;
    std::string fileOnDisk;
    std::string failedAttempts;  // the console's Lesefehler lines
    std::string nameOpened;
};

// The list is tried under the nodelist's own day first, then seven days earlier, then seven days
// later: 123, 116, 130. Each name that cannot be opened leaves one failure line, so the lines also
// prove the order of the tries.
TEST(PointPhaseRun, TakesTheSameTheEarlierOrTheLaterWeek) {
    // The only boss is in net 2427, so the console shows just that net, while the output still
    // holds the node lines of both.
    const std::string pointList = crlfLines({"H1,abc,2427/300,def", ",7,P4,Town E,Person E,49-6152-444,300,XA"});
    const WeekCase cases[] = {
        {"only the earlier week", "points24.116", crlfLines({"Lesefehler:points24.123"}), "points24.116"},
        // Counted from the first name's day part, not from the earlier one.
        {"only the later week", "points24.130", crlfLines({"Lesefehler:points24.123", "Lesefehler:points24.116"}),
         "points24.130"},
        {"the same week in capitals, opened by its lower-case name", "POINTS24.123", "", "points24.123"},
    };
    for (const WeekCase& c : cases) {
        // A directory for each case keeps the list of one week from being found in the run for
        // another.
        TempDir runDir;
        writeFile(runDir / "NODELIST.123", Nodelist);
        writeFile(runDir / c.fileOnDisk, pointList);
        RunResult run = runConverterIn(runDir.path());
        EXPECT_EQ(run.exitCode, 0) << c.what;
        // The failure lines stand between the end of the node phase and the header of the point
        // phase, which is printed only for the name that opened.
        EXPECT_EQ(visible(run.output), visible(NodePhaseConsole + c.failedAttempts +
                                               pointPhaseConsole(c.nameOpened, "2427 ") + MergeConsole))
            << c.what;
        EXPECT_EQ(visible(readFile(runDir / "VELDRAN.INP").value_or("<missing>")),
                  visible(crlfLines({"49-40#NORDHAFEN (2:2426/0)H", "49-4101#ALTDORF (2:2426/100)",
                                     "49-40#NORDHAFEN (2:2426/200)", "49-89#SUEDBERG (2:2427/0)H",
                                     "49-89#SUEDBERG (2:2427/300)", "49-6152#TOWN E (2:2427/300.7)P"})))
            << c.what;
        EXPECT_FALSE(exists(runDir / "VELDRAN.II1")) << c.what;
        EXPECT_FALSE(exists(runDir / "VELDRAN.II2")) << c.what;
    }
}

// Without a point list the run ends with code 2 before any merge: the node lines stay in
// VELDRAN.II1, the second working file is not there, and VELDRAN.INP is as it was before the run,
// whether absent or from an earlier one.
TEST(PointPhaseRun, NoPointListEndsTheRunAndKeepsTheNodeLines) {
    // The town OLD is in none of the lists, so this text can only survive if the run left the file
    // alone.
    const std::string earlierOutput = "49-40#OLD (2:2426/0)H\r\n";
    for (bool earlierRun : {false, true}) {
        TempDir runDir;
        writeFile(runDir / "NODELIST.123", Nodelist);
        // Lists of other weeks than the three tried are not taken.
        writeFile(runDir / "points24.109", crlfLines({"H1,abc,2426/100,def"}));
        // Day 124 is a single day off and 109 is two weeks back. A search for the nearest list
        // would take one of them; the run must not.
        writeFile(runDir / "points24.124", crlfLines({"H1,abc,2426/100,def"}));
        if (earlierRun) writeFile(runDir / "VELDRAN.INP", earlierOutput);
        RunResult run = runConverterIn(runDir.path());
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(visible(run.output),
                  visible(NodePhaseConsole +
                          crlfLines({"Lesefehler:points24.123", "Lesefehler:points24.116", "Lesefehler:points24.130"}) +
                          PointlistAdvice));
        // All five lines are on disk, so the node phase closed its file, and thereby emptied its
        // buffer, before the run gave up.
        EXPECT_EQ(visible(readFile(runDir / "VELDRAN.II1").value_or("<missing>")), visible(NodeLines));
        EXPECT_FALSE(exists(runDir / "VELDRAN.II2"));
        if (earlierRun) {
            EXPECT_EQ(visible(readFile(runDir / "VELDRAN.INP").value_or("<missing>")), visible(earlierOutput));
        } else {
            EXPECT_FALSE(exists(runDir / "VELDRAN.INP"));
        }
    }
}


// Opens the FIFO `path` for writing once a reader has opened it; -1 when none
// has within ten seconds, so a run that never gets there cannot hang the test.
int openFifoForWriting(const std::string& path) {
    // The steady clock is used because a change of the system time must not shorten or stretch the
    // wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        // Without O_NONBLOCK this open would itself block until a reader comes, and the deadline
        // would never be looked at. With it, a FIFO without a reader fails at once with ENXIO.
        int fifo = open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fifo >= 0) {
            // Only the open had to be non-blocking. The flag is cleared so that a later write
            // waits for room instead of failing with EAGAIN.
            fcntl(fifo, F_SETFL, fcntl(fifo, F_GETFL) & ~O_NONBLOCK);
            return fifo;
        }
        // ENXIO alone means "no reader yet" and is worth another try; an error such as a missing
        // path will not mend by waiting.
        if (errno != ENXIO || std::chrono::steady_clock::now() > deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The nets met in the point list reach a terminal as they are met, not when
// the list ends: the list comes through a FIFO whose writer waits for each net
// on the terminal before it writes more. A real terminal and a real FIFO, so
// this runs the program itself.
TEST(PointPhaseRun, EachNetReachesATerminalAtOnce) {
    if (underWine()) GTEST_SKIP() << "POSIX only: a pseudo terminal and a FIFO";
    PseudoTerminal pty;
    if (!pty.opened()) GTEST_SKIP() << "no pseudo terminal here";
    TempDir dir;
    writeFile(dir / "NODELIST.123", Nodelist);
    // The FIFO bears the first name the search tries, so the converter blocks in opening it until
    // this test opens the other end.
    ASSERT_EQ(mkfifo((dir / "points24.123").c_str(), 0644), 0);

    const std::string terminal = pty.path();
    RunningConverter running = startConverterIn(dir.path(), {}, [&terminal] {
        // O_NOCTTY keeps the terminal from becoming the controlling one. A failure leaves by
        // _exit, which runs no exit handlers and flushes no inherited stdio buffers.
        int shownOn = open(terminal.c_str(), O_WRONLY | O_NOCTTY);
        if (shownOn < 0 || dup2(shownOn, STDOUT_FILENO) < 0) _exit(126);
        close(shownOn);
    });
    std::string shown;
    bool firstShown = false;
    bool secondShown = false;
    int fifo = openFifoForWriting(dir / "points24.123");
    if (fifo >= 0) {
        // The first piece holds a boss line and a point, the second a boss line alone, so net 2427
        // has to appear before any point of it is known.
        const std::string first = "H1,abc,2426/100,x\r\n,1,P,Town A,O,49-6151-1,300\r\n";
        const std::string second = "H1,abc,2427/300,x\r\n";
        const std::string header = pointPhaseHeader("points24.123");
        // The second piece is written only after the wait for the first net. A program that
        // printed its nets at the end of the list would leave this wait unfulfilled.
        firstShown = write(fifo, first.data(), first.size()) == ssize_t(first.size()) &&
                     pty.waitFor(shown, header + "2426 ");
        secondShown = write(fifo, second.data(), second.size()) == ssize_t(second.size()) &&
                      pty.waitFor(shown, header + "2426 2427 ");
        // Closing the only writer is the end of the list for the converter; without it the run
        // would go on waiting for data.
        close(fifo);
    }
    RunResult run = finishConverter(running);
    shown += pty.drain();

    // The checks come after the run has been finished and the terminal drained, so a failed one
    // leaves no converter behind and can show everything that was printed.
    EXPECT_GE(fifo, 0) << "the run never opened the point list; the terminal showed: " << visible(shown);
    EXPECT_TRUE(firstShown) << "the terminal showed: " << visible(shown);
    EXPECT_TRUE(secondShown) << "the terminal showed: " << visible(shown);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(visible(shown),
              visible(NodePhaseConsole + pointPhaseConsole("points24.123", "2426 2427 ") + MergeConsole));
    EXPECT_EQ(run.output, "") << "the console went to the terminal";
}

}  // namespace
