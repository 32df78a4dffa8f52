// The keyboard interrupt ends every run at once, whatever the run waits on or
// chews through: a list that is one endless line, a console whose reader has
// stopped. It leaves what an interrupted run leaves: the old VELDRAN.INP, the
// working files as far as they got, and the console up to the interrupt.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "support/console_texts.h"
#include "support/listing.h"
#include "support/process_watch.h"
#include "support/run_binary.h"
#include "support/test_files.h"

namespace {

using Clock = std::chrono::steady_clock;

// How soon after Ctrl-C a run must have ended.
constexpr auto InterruptBound = std::chrono::milliseconds(100);

const std::string OldOutput = "an earlier run's VELDRAN.INP\r\n";
const std::string ZoneAndRegion = crlfLines({
    "Zone,2,Europe,Somewhere,Sysop,49-1-1,9600,CM",
    "Region,24,Germany,Somewhere,Sysop,49-2-2,9600,CM",
});

// Sends SIGINT and waits, without reading its output, until the converter has
// ended; how long that took, or nothing when it had not ended after ten seconds.
std::optional<Clock::duration> interruptAndTime(RunningConverter& running) {
    const auto pressed = Clock::now();
    kill(running.pid, SIGINT);
    const auto deadline = pressed + std::chrono::seconds(10);
    while (processState(running.pid) != 'Z') {
        if (Clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return Clock::now() - pressed;
}

void expectEndedInTime(const std::optional<Clock::duration>& took) {
    ASSERT_TRUE(took.has_value()) << "the converter did not end after Ctrl-C";
    const auto ms = std::chrono::duration_cast<std::chrono::microseconds>(*took).count() / 1000.0;
    ::testing::Test::RecordProperty("MillisecondsToEnd", std::to_string(ms));
    EXPECT_LT(*took, InterruptBound) << "ended " << ms << " ms after Ctrl-C";
}

// /dev/zero holds no CR: the nodelist's first line never ends, and the run
// reads block after block of it.
TEST(Interrupt, EndsTheRunInsideALineThatNeverEnds) {
    if (underWine()) GTEST_SKIP() << "POSIX only: /dev/zero as the nodelist, SIGINT";
    TempDir dir;
    ASSERT_EQ(symlink("/dev/zero", (dir / "NODELIST.123").c_str()), 0);
    writeFile(dir / "VELDRAN.INP", OldOutput);
    RunningConverter running = startConverterIn(dir.path());
    // VELDRAN.II1 is created just before the nodelist is read; the run is
    // then given time to be deep in the zeros.
    EXPECT_TRUE(waitUntil([&] { return exists(dir / "VELDRAN.II1"); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(processState(running.pid), 'R') << "the converter is not reading";

    expectEndedInTime(interruptAndTime(running));
    RunResult run = finishConverter(running);

    EXPECT_EQ(run.exitCode, 255);
    EXPECT_EQ(visible(run.output), visible(NodePhaseHeader));
    EXPECT_EQ(shown(listingOf(dir)), shown({{"NODELIST.123", "-> /dev/zero"},
                                            {"VELDRAN.II1", "= "},
                                            {"VELDRAN.INP", "= " + OldOutput},
                                            {"VELDRAN.LCK", "= "}}));
}

// The console's reader takes nothing: once the pipe is full, the run waits in
// its write of a net line.
TEST(Interrupt, EndsTheRunWhileTheConsoleWaitsForAStoppedReader) {
    if (underWine()) GTEST_SKIP() << "POSIX only: a pipe that is never read, SIGINT";
    TempDir dir;
    // Each host prints a net line of about 200 bytes, far more than the pipe
    // holds; their map lines stay within one block of VELDRAN.II1.
    const std::string name = "Net_" + std::string(180, 'x');
    std::string nodelist = ZoneAndRegion;
    std::string console = NodePhaseHeader;
    for (int host = 0; host < 200; ++host) {
        nodelist += "Host,2401," + name + ",Musterstadt,Sysop,49-40-5551234,9600,CM\r\n";
        console += "Net 2:2401  " + name + "\r\n";
    }
    writeFile(dir / "NODELIST.123", nodelist);
    writeFile(dir / "VELDRAN.INP", OldOutput);
    RunningConverter running = startConverterIn(dir.path());
    const int pipeSize = fcntl(running.outputPipe, F_SETPIPE_SZ, 4096);
    ASSERT_GT(pipeSize, 0);
    ASSERT_LT(pipeSize, static_cast<int>(console.size()));
    EXPECT_TRUE(waitUntil([&] {
        int unread = -1;
        return ioctl(running.outputPipe, FIONREAD, &unread) == 0 && unread == pipeSize &&
               processState(running.pid) == 'S';
    })) << "the console never filled the pipe";

    expectEndedInTime(interruptAndTime(running));
    RunResult run = finishConverter(running);

    EXPECT_EQ(run.exitCode, 255);
    EXPECT_EQ(visible(run.output), visible(console.substr(0, run.output.size())));
    EXPECT_GE(run.output.size(), static_cast<std::size_t>(pipeSize));
    EXPECT_EQ(shown(listingOf(dir)), shown({{"NODELIST.123", "= " + nodelist},
                                            {"VELDRAN.II1", "= "},
                                            {"VELDRAN.INP", "= " + OldOutput},
                                            {"VELDRAN.LCK", "= "}}));
}

}  // namespace
