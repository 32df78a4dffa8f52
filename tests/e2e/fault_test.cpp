// Real file faults met by the real binary: a full disk, reads the kernel
// refuses, directories in the way, working files that vanish between phases,
// and a keyboard interrupt. Each run must name the failing file, end with its
// exit code, and leave exactly the files it is meant to leave.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/console_texts.h"
#include "support/listing.h"
#include "support/process_watch.h"
#include "support/run_binary.h"
#include "support/one_net_lists.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

void expectOutcome(const TempDir& dir, const RunResult& run, const std::string& console, int exitCode,
                   const Listing& files) {
    EXPECT_EQ(visible(run.output), visible(console));
    EXPECT_EQ(run.exitCode, exitCode);
    EXPECT_EQ(shown(listingOf(dir)), shown(files));
}

void makeLink(const TempDir& dir, const std::string& name, const std::string& target) {
    ASSERT_EQ(symlink(target.c_str(), (dir / name).c_str()), 0) << name;
}

void makeDirectory(const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path; }

// --- the lists ---


// Net 2401 alone gives more than one 8192-byte block, written when net 2402 begins.
constexpr int ManyEntries = 400;

std::string bigNodelist() {
    std::string list = ZoneAndRegion + crlfLines({"Host,2401,Net_Alpha,Musterstadt,Sysop,49-40-5551234,9600,CM"});
    for (int n = 1; n <= ManyEntries; ++n) {
        list += "," + std::to_string(n) + ",Box,Musterstadt,Sysop,49-40-5551234,9600,CM\r\n";
    }
    return list +
           crlfLines({
               "Host,2402,Net_Beta,Hamburg,Sysop,49-40-1,9600,CM",
               ",1,Box,Hamburg,Sysop,49-40-2,9600,CM",
               "Host,2403,Net_Gamma,Bremen,Sysop,49-421-1,9600,CM",
               ",1,Box,Bremen,Sysop,49-421-2,9600,CM",
           }) +
           NextRegion;
}

std::string bigNodeLines() {
    std::string lines = "49-40#MUSTERSTADT (2:2401/0)H\r\n";
    for (int n = 1; n <= ManyEntries; ++n) lines += "49-40#MUSTERSTADT (2:2401/" + std::to_string(n) + ")\r\n";
    return lines + crlfLines({"49-40#HAMBURG (2:2402/0)H", "49-40#HAMBURG (2:2402/1)", "49-421#BREMEN (2:2403/0)H",
                              "49-421#BREMEN (2:2403/1)"});
}

// Four nets of 150 nodes: each net's lines fill more than half of an
// 8192-byte block and less than all of it.
constexpr int NetsOfAHalfBlock = 4;
constexpr int NodesOfAHalfBlock = 150;

std::string halfBlockNodelist() {
    std::string list = ZoneAndRegion;
    for (int net = 2401; net < 2401 + NetsOfAHalfBlock; ++net) {
        list += "Host," + std::to_string(net) + ",Net_" + std::to_string(net) + ",Musterstadt,Sysop,49-40-1,9600,CM\r\n";
        for (int n = 1; n <= NodesOfAHalfBlock; ++n) {
            list += "," + std::to_string(n) + ",Box,Musterstadt,Sysop,49-40-5551234,9600,CM\r\n";
        }
    }
    return list + NextRegion;
}

const std::string SmallPointlist = crlfLines({";points", "H1,abc,2401/17,def", ",1,P1,Town A,Person A,49-6151-111,300,XA"});

std::string bigPointlist() {
    std::string list = "H1,abc,2401/17,def\r\n";
    for (int n = 1; n <= ManyEntries; ++n) list += "," + std::to_string(n) + ",P,Town A,Person,49-6151-111,300,XA\r\n";
    return list + crlfLines({"H1,abc,2402/1,def", ",1,P,Town B,Person,49-40-3,300,XA", "H1,abc,2403/1,def",
                             ",1,P,Town C,Person,49-421-3,300,XA"});
}

// --- the console, piece by piece ---

const std::string NetAlpha = "Net 2:2401  Net_Alpha\r\n";
const std::string ThreeNets = NetAlpha + "Net 2:2402  Net_Beta\r\nNet 2:2403  Net_Gamma\r\n";
const std::string SmallRunUpToMerge =
    NodePhaseHeader + NetAlpha + NodePhaseEnd + pointPhaseHeader("points24.123") + pointPhaseNets("2401 ");

struct FaultCase {
    const char* what;
    std::function<void(const TempDir&)> arrange;  // after the lists and the old VELDRAN.INP
    std::string nodelist;
    std::string pointlist;
    std::string console;
    int exitCode;
    Listing outputs;  // besides the two lists
    std::size_t sizeLimit = 0;  // bytes a file the run writes may hold, when limited
};

void runFaultCase(const FaultCase& c) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeFile(dir / "NODELIST.123", c.nodelist);
    writeFile(dir / "POINTS24.123", c.pointlist);
    writeFile(dir / "VELDRAN.INP", OldOutput);
    c.arrange(dir);
    Listing files = c.outputs;
    files.try_emplace("NODELIST.123", "= " + c.nodelist);
    files.try_emplace("POINTS24.123", "= " + c.pointlist);
    files.try_emplace("VELDRAN.LCK", "= ");
    const rlimit limit{c.sizeLimit, c.sizeLimit};
    RunningConverter running = startConverterIn(dir.path(), {}, [&] {
        if (c.sizeLimit > 0 && setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    });
    expectOutcome(dir, finishWithin(running), c.console, c.exitCode, files);
}

void noMore(const TempDir&) {}

// The first `count` bytes of `bytes`: what a file holds that the size limit cut.
std::string cut(const std::string& bytes, std::size_t count) { return bytes.substr(0, count); }

// Replaces the old output too, so that VELDRAN.INP itself is the full disk.
std::function<void(const TempDir&)> fullDiskAs(const std::string& name) {
    return [name](const TempDir& dir) {
        std::filesystem::remove(dir / name);
        makeLink(dir, name, "/dev/full");
    };
}

// The working files are made anew, never through a link, so their full disk
// is a file-size limit (SIGXFSZ would end the run; it is a failed write
// instead); VELDRAN.INP, a link, is written in place onto /dev/full.
TEST(FaultRun, FullDiskOnEachOutputIsReportedAndStopsTheRun) {
    if (underWine()) GTEST_SKIP() << "POSIX only: a file-size limit, and a symbolic link to /dev/full";
    // VELDRAN.II1 (62 bytes) fits in 100, the five points' VELDRAN.II2 (155) does not.
    const std::string fivePoints =
        "H1,abc,2401/17,def\r\n" + std::string() +
        crlfLines({",1,P,Town A,Person,49-6151-111,300,XA", ",2,P,Town A,Person,49-6151-111,300,XA",
                   ",3,P,Town A,Person,49-6151-111,300,XA", ",4,P,Town A,Person,49-6151-111,300,XA",
                   ",5,P,Town A,Person,49-6151-111,300,XA"});
    // Both lists begin with points 17.1 to 17.5, in this order.
    std::string fivePointLines;
    for (int n = 1; n <= 5; ++n) fivePointLines += "49-6151#TOWN A (2:2401/17." + std::to_string(n) + ")P\r\n";
    const FaultCase cases[] = {
        {"VELDRAN.II1, failing at close", noMore, OneNetNodelist, SmallPointlist,
         NodePhaseHeader + NetAlpha + "Schreibfehler:VELDRAN.II1\r\n", 2,
         {{"VELDRAN.II1", "= " + cut(OneNetNodeLines, 10)}, {"VELDRAN.INP", "= " + OldOutput}}, 10},
        // The failed block silences the console: net 2403 is never announced.
        {"VELDRAN.II1, failing at a full block", noMore, bigNodelist(), SmallPointlist,
         NodePhaseHeader + NetAlpha + "Net 2:2402  Net_Beta\r\n" + "Schreibfehler:VELDRAN.II1\r\n", 2,
         {{"VELDRAN.II1", "= " + cut(bigNodeLines(), 10)}, {"VELDRAN.INP", "= " + OldOutput}}, 10},
        // Net 2401's lines fit in the first block, net 2402's fill it: the
        // first block written fails when net 2403 begins, and a smaller block
        // would have failed a net earlier.
        {"VELDRAN.II1, failing at the first full block of lines of several nets", noMore, halfBlockNodelist(),
         SmallPointlist,
         NodePhaseHeader + "Net 2:2401  Net_2401\r\nNet 2:2402  Net_2402\r\nNet 2:2403  Net_2403\r\n" +
             "Schreibfehler:VELDRAN.II1\r\n",
         2, {{"VELDRAN.II1", "= 49-40#MUSTERSTADT"}, {"VELDRAN.INP", "= " + OldOutput}}, 17},
        {"VELDRAN.II2, failing at close", noMore, OneNetNodelist, fivePoints,
         NodePhaseHeader + NetAlpha + NodePhaseEnd + pointPhaseHeader("points24.123") + "2401 \r\n" +
             "Schreibfehler:VELDRAN.II2\r\n",
         2,
         {{"VELDRAN.II1", "= " + OneNetNodeLines},
          {"VELDRAN.II2", "= " + cut(fivePointLines, 100)},
          {"VELDRAN.INP", "= " + OldOutput}},
         100},
        // The failure silences the end of the line of nets; the message still
        // stands on a line of its own.
        {"VELDRAN.II2, failing at a full block", noMore, OneNetNodelist, bigPointlist(),
         NodePhaseHeader + NetAlpha + NodePhaseEnd + pointPhaseHeader("points24.123") + "2401 2402 \r\n" +
             "Schreibfehler:VELDRAN.II2\r\n",
         2,
         {{"VELDRAN.II1", "= " + OneNetNodeLines},
          {"VELDRAN.II2", "= " + cut(fivePointLines, 100)},
          {"VELDRAN.INP", "= " + OldOutput}},
         100},
        // Both working files fit, their 93 merged bytes do not: the new lines
        // go, and everything else stays.
        {"VELDRAN.TMP, failing as it is forced to the disk", noMore, OneNetNodelist, SmallPointlist,
         SmallRunUpToMerge + MergeHeader + "Schreibfehler:VELDRAN.INP\r\n", 2,
         {{"VELDRAN.II1", "= " + OneNetNodeLines},
          {"VELDRAN.II2", "= " + OneNetPointLines},
          {"VELDRAN.INP", "= " + OldOutput}},
         80},
        {"VELDRAN.INP, failing at close", fullDiskAs("VELDRAN.INP"), OneNetNodelist, SmallPointlist,
         SmallRunUpToMerge + MergeHeader + "Schreibfehler:VELDRAN.INP\r\n", 2,
         {{"VELDRAN.II1", "= " + OneNetNodeLines},
          {"VELDRAN.II2", "= " + OneNetPointLines},
          {"VELDRAN.INP", "-> /dev/full"}}},
        {"VELDRAN.INP, failing at a full block", fullDiskAs("VELDRAN.INP"), bigNodelist(), SmallPointlist,
         NodePhaseHeader + ThreeNets + NodePhaseEnd + pointPhaseHeader("points24.123") + "2401 \r\n\r\n" + MergeHeader +
             "Schreibfehler:VELDRAN.INP\r\n",
         2,
         {{"VELDRAN.II1", "= " + bigNodeLines()},
          {"VELDRAN.II2", "= " + OneNetPointLines},
          {"VELDRAN.INP", "-> /dev/full"}}},
    };
    for (const FaultCase& c : cases) runFaultCase(c);
}

// The kernel refuses to read a process's memory at offset 0, even for root.
TEST(FaultRun, ListsThatCannotBeReadAreReportedAndStopTheRun) {
    if (underWine()) GTEST_SKIP() << "POSIX only: the unreadable list is a symbolic link to /proc/self/mem";
    const std::string unreadable = "-> /proc/self/mem";
    const FaultCase cases[] = {
        {"the nodelist",
         [](const TempDir& dir) {
             std::filesystem::remove(dir / "NODELIST.123");
             makeLink(dir, "NODELIST.123", "/proc/self/mem");
         },
         "", SmallPointlist, NodePhaseHeader + "Lesefehler:NODELIST.123\r\n", 2,
         {{"NODELIST.123", unreadable}, {"VELDRAN.II1", "= "}, {"VELDRAN.INP", "= " + OldOutput}}},
        {"the point list",
         [](const TempDir& dir) {
             std::filesystem::remove(dir / "POINTS24.123");
             makeLink(dir, "POINTS24.123", "/proc/self/mem");
         },
         OneNetNodelist, "", NodePhaseHeader + NetAlpha + NodePhaseEnd + pointPhaseHeader("points24.123") +
                                "Lesefehler:points24.123\r\n",
         2,
         {{"POINTS24.123", unreadable},
          {"VELDRAN.II1", "= " + OneNetNodeLines},
          {"VELDRAN.II2", "= "},
          {"VELDRAN.INP", "= " + OldOutput}}},
    };
    for (const FaultCase& c : cases) runFaultCase(c);
}

// A directory in the way of a file the run writes or of a list; the early-end
// table has the one in the way of VELDRAN.II1.
TEST(FaultRun, DirectoryInTheWayOfAFile) {
    const FaultCase cases[] = {
        {"VELDRAN.II2", [](const TempDir& dir) { makeDirectory(dir / "VELDRAN.II2"); }, OneNetNodelist,
         SmallPointlist, NodePhaseHeader + NetAlpha + NodePhaseEnd + "Schreibfehler:VELDRAN.II2\r\n", 2,
         {{"VELDRAN.II1", "= " + OneNetNodeLines}, {"VELDRAN.II2", "<dir>"}, {"VELDRAN.INP", "= " + OldOutput}}},
        {"VELDRAN.INP",
         [](const TempDir& dir) {
             std::filesystem::remove(dir / "VELDRAN.INP");
             makeDirectory(dir / "VELDRAN.INP");
         },
         OneNetNodelist, SmallPointlist, SmallRunUpToMerge + MergeHeader + "Schreibfehler:VELDRAN.INP\r\n", 2,
         {{"VELDRAN.II1", "= " + OneNetNodeLines}, {"VELDRAN.II2", "= " + OneNetPointLines}, {"VELDRAN.INP", "<dir>"}}},
        {"the point list of the week, and no other",
         [](const TempDir& dir) {
             std::filesystem::remove(dir / "POINTS24.123");
             makeDirectory(dir / "POINTS24.123");
         },
         OneNetNodelist, "",
         NodePhaseHeader + NetAlpha + NodePhaseEnd +
             "Lesefehler:points24.123\r\nLesefehler:points24.116\r\nLesefehler:points24.130\r\n" + PointlistAdvice,
         2,
         {{"POINTS24.123", "<dir>"}, {"VELDRAN.II1", "= " + OneNetNodeLines}, {"VELDRAN.INP", "= " + OldOutput}}},
        {"the point list of the week, the one before taken instead",
         [](const TempDir& dir) {
             std::filesystem::remove(dir / "POINTS24.123");
             makeDirectory(dir / "POINTS24.123");
             writeFile(dir / "POINTS24.116", SmallPointlist);
         },
         OneNetNodelist, "",
         NodePhaseHeader + NetAlpha + NodePhaseEnd + "Lesefehler:points24.123\r\n" + pointPhaseHeader("points24.116") +
             pointPhaseNets("2401 ") + MergeHeader + RunCompleted,
         0,
         {{"POINTS24.123", "<dir>"},
          {"POINTS24.116", "= " + SmallPointlist},
          {"VELDRAN.INP", "= " + OneNetNodeLines + OneNetPointLines}}},
    };
    for (const FaultCase& c : cases) runFaultCase(c);
}

// --- runs that wait on a FIFO, so the test can act between phases ---

TEST(FaultRun, InterruptWhileWaitingOnTheNodelistEndsWith255AndKeepsTheConsole) {
    if (underWine()) GTEST_SKIP() << "POSIX only: a FIFO holds the run, SIGINT interrupts it";
    TempDir dir;
    ASSERT_EQ(mkfifo((dir / "NODELIST.123").c_str(), 0644), 0);
    writeFile(dir / "VELDRAN.INP", OldOutput);
    RunningConverter running = startConverterIn(dir.path());
    int writer = openWhenReaderWaits(dir / "NODELIST.123");
    if (writer < 0) ADD_FAILURE() << "the converter never opened the nodelist";

    // The REGION line that would end the scan is still to come.
    if (writer >= 0) {
        EXPECT_TRUE(writeAll(writer, ZoneAndRegion + crlfLines({
                                                         "Host,2401,Net_Alpha,Musterstadt,Sysop,49-40-5551234,9600,CM",
                                                         ",17,Sample Box,Musterstadt,Some Sysop,49-40-5551234,9600,CM",
                                                         "Host,2402,Net_Beta,Hamburg,Sysop,49-40-1,9600,CM",
                                                     })));
        EXPECT_TRUE(waitUntilBlockedOnRead(running.pid, writer));
    }
    kill(running.pid, SIGINT);
    RunResult run = finishWithin(running);
    if (writer >= 0) close(writer);

    // The console is handed over at the end; VELDRAN.II1, created but never
    // written out, stays empty.
    expectOutcome(dir, run, NodePhaseHeader + NetAlpha + "Net 2:2402  Net_Beta\r\n", 255,
                  {{"NODELIST.123", "<fifo>"},
                   {"VELDRAN.II1", "= "},
                   {"VELDRAN.INP", "= " + OldOutput},
                   {"VELDRAN.LCK", "= "}});
}

// A run started in the background by a script inherits the interrupt ignored:
// it must go on to its end as if nothing had been pressed.
TEST(FaultRun, InterruptInheritedAsIgnoredStaysIgnored) {
    if (underWine()) GTEST_SKIP() << "POSIX only: a FIFO holds the run, SIGINT is ignored by inheritance";
    TempDir dir;
    ASSERT_EQ(mkfifo((dir / "NODELIST.123").c_str(), 0644), 0);
    writeFile(dir / "POINTS24.123", SmallPointlist);
    writeFile(dir / "VELDRAN.INP", OldOutput);
    RunningConverter running = startConverterIn(dir.path(), {}, [] { signal(SIGINT, SIG_IGN); });
    int writer = openWhenReaderWaits(dir / "NODELIST.123");
    if (writer < 0) ADD_FAILURE() << "the converter never opened the nodelist";

    if (writer >= 0) {
        EXPECT_TRUE(writeAll(writer, ZoneAndRegion));
        EXPECT_TRUE(waitUntilBlockedOnRead(running.pid, writer));
    }
    kill(running.pid, SIGINT);
    if (writer >= 0) {
        EXPECT_TRUE(writeAll(writer, OneNetNodelist.substr(ZoneAndRegion.size())));
        close(writer);
    }
    RunResult run = finishWithin(running);

    expectOutcome(dir, run, SmallRunUpToMerge + MergeHeader + RunCompleted, 0,
                  {{"NODELIST.123", "<fifo>"},
                   {"POINTS24.123", "= " + SmallPointlist},
                   {"VELDRAN.INP", "= " + OneNetNodeLines + OneNetPointLines},
                   {"VELDRAN.LCK", "= "}});
}

struct VanishingCase {
    const char* what;
    std::string name;    // the working file replaced
    bool afterCreation;  // replaced once the point phase has created it
    std::function<void(const TempDir&)> replace;
    std::string replacement;  // as the listing shows it
    std::string console;
    Listing outputs;  // VELDRAN.INP and the other working file
};

// The point list is a FIFO: while the converter waits on it, a working file is
// replaced by something the merge cannot read.
TEST(FaultRun, WorkingFileThatCannotBeReadInTheMergeIsReportedAndKept) {
    if (underWine()) GTEST_SKIP() << "POSIX only: a FIFO holds the run between the phases";
    const auto byDirectory = [](const std::string& name) {
        return [name](const TempDir& dir) {
            std::filesystem::remove(dir / name);
            makeDirectory(dir / name);
        };
    };
    const auto byUnreadable = [](const std::string& name) {
        return [name](const TempDir& dir) {
            std::filesystem::remove(dir / name);
            makeLink(dir, name, "/proc/self/mem");
        };
    };
    // A working file is read back only as the run made it: never through a
    // link, which could make the nodelist's lines, or anyone's, the map's.
    const auto byLinkToTheNodelist = [](const std::string& name) {
        return [name](const TempDir& dir) {
            std::filesystem::remove(dir / name);
            makeLink(dir, name, "NODELIST.123");
        };
    };
    const std::string upToMerge = SmallRunUpToMerge + MergeHeader;
    const VanishingCase cases[] = {
        {"VELDRAN.II1 turned into a link", "VELDRAN.II1", false, byLinkToTheNodelist("VELDRAN.II1"),
         "-> NODELIST.123", upToMerge + "Lesefehler:VELDRAN.II1\r\n",
         {{"VELDRAN.II2", "= " + OneNetPointLines}, {"VELDRAN.INP", "= " + OldOutput}}},
        {"VELDRAN.II1 opens no more", "VELDRAN.II1", false, byDirectory("VELDRAN.II1"), "<dir>",
         upToMerge + "Lesefehler:VELDRAN.II1\r\n",
         {{"VELDRAN.II2", "= " + OneNetPointLines}, {"VELDRAN.INP", "= " + OldOutput}}},
        // Opened, then unreadable: the merge had already begun the new lines,
        // and drops them.
        {"VELDRAN.II1 reads no more", "VELDRAN.II1", false, byUnreadable("VELDRAN.II1"), "-> /proc/self/mem",
         upToMerge + "Lesefehler:VELDRAN.II1\r\n",
         {{"VELDRAN.II2", "= " + OneNetPointLines}, {"VELDRAN.INP", "= " + OldOutput}}},
        {"VELDRAN.II2 opens no more", "VELDRAN.II2", true, byDirectory("VELDRAN.II2"), "<dir>",
         upToMerge + "Lesefehler:VELDRAN.II2\r\n",
         {{"VELDRAN.II1", "= " + OneNetNodeLines}, {"VELDRAN.INP", "= " + OldOutput}}},
    };
    for (const VanishingCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeFile(dir / "NODELIST.123", OneNetNodelist);
        ASSERT_EQ(mkfifo((dir / "POINTS24.123").c_str(), 0644), 0);
        writeFile(dir / "VELDRAN.INP", OldOutput);
        RunningConverter running = startConverterIn(dir.path());
        int writer = openWhenReaderWaits(dir / "POINTS24.123");
        if (writer < 0) {
            ADD_FAILURE() << "the converter never opened the point list";
        } else {
            if (c.afterCreation) {
                EXPECT_TRUE(waitUntil([&] { return exists(dir / c.name); }));
            }
            c.replace(dir);
            EXPECT_TRUE(writeAll(writer, SmallPointlist));
            close(writer);
        }
        RunResult run = finishWithin(running);

        Listing files = c.outputs;
        files["NODELIST.123"] = "= " + OneNetNodelist;
        files["POINTS24.123"] = "<fifo>";
        files["VELDRAN.LCK"] = "= ";
        files[c.name] = c.replacement;
        expectOutcome(dir, run, c.console, 2, files);
    }
}

}  // namespace
