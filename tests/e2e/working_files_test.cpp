// The working files as the real binary handles them: each slot writes through
// its own 8192-byte buffer, and a working file that will not go after a
// complete merge does not undo the run.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "support/console_texts.h"
#include "support/listing.h"
#include "support/process_watch.h"
#include "support/run_binary.h"
#include "support/test_files.h"

namespace {

const std::string Region = crlfLines({
    "Zone,2,Europe,Somewhere,Sysop,49-1-1,9600,CM",
    "Region,24,Germany,Somewhere,Sysop,49-2-2,9600,CM",
});

// Net 2401's lines come to far more than 128 bytes and far less than 8192.
std::string threeNets() {
    std::string list = Region + "Host,2401,Net_Alpha,Musterstadt,Sysop,49-40-5551234,9600,CM\r\n";
    for (int n = 1; n <= 10; ++n) list += "," + std::to_string(n) + ",Box,Musterstadt,Sysop,49-40-5551234,9600\r\n";
    return list + crlfLines({
                      "Host,2402,Net_Beta,Hamburg,Sysop,49-40-1,9600,CM",
                      ",1,Box,Hamburg,Sysop,49-40-2,9600",
                      "Host,2403,Net_Gamma,Bremen,Sysop,49-421-1,9600,CM",
                      ",1,Box,Bremen,Sysop,49-421-2,9600",
                      "Region,25,Elsewhere,Somewhere,Sysop,49-3-3,9600,CM",
                  });
}

// A file-size limit of one byte fails every block of VELDRAN.II1. With the
// slot's own buffer nothing is handed over before the file is closed, so
// every net line is printed; a slot left on a small buffer would fail at the
// first flush and silence the later net lines.
TEST(WorkingFiles, NodeLinesGoOutInBlocksOfTheSlotsOwnBuffer) {
    if (underWine()) GTEST_SKIP() << "POSIX only: a file-size limit";
    TempDir dir;
    writeFile(dir / "NODELIST.123", threeNets());

    RunningConverter running = startConverterIn(dir.path(), {}, [] {
        const rlimit oneByte{1, 1};
        if (setrlimit(RLIMIT_FSIZE, &oneByte) != 0) _exit(126);
    });
    RunResult run = finishWithin(running);

    EXPECT_EQ(visible(run.output), visible(NodePhaseHeader + crlfLines({
                                                                 "Net 2:2401  Net_Alpha",
                                                                 "Net 2:2402  Net_Beta",
                                                                 "Net 2:2403  Net_Gamma",
                                                                 "Schreibfehler:VELDRAN.II1",
                                                             })));
    EXPECT_EQ(run.exitCode, 2);
}

// A bind mount of VELDRAN.II1 on itself can be read but not removed. It is
// made while the run waits on its point list, a FIFO: the node phase has
// written the file by then, and the mount leaves its lines as they are.
class MountedWorkingFile : public ::testing::Test {
protected:
    void TearDown() override {
        if (mounted) umount((dir / "VELDRAN.II1").c_str());
    }

    TempDir dir;
    bool mounted = false;
};

TEST_F(MountedWorkingFile, AFailedEraseAfterACompleteMergeStillEndsTheRunWell) {
    if (underWine()) GTEST_SKIP() << "POSIX only: a bind mount and a FIFO";
    const std::string nodelist = Region + crlfLines({
                                              "Host,2401,Net_Alpha,Musterstadt,Sysop,49-40-5551234,9600,CM",
                                              "Region,25,Elsewhere,Somewhere,Sysop,49-3-3,9600,CM",
                                          });
    const std::string pointlist = crlfLines({"H1,abc,2401/0,def", ",1,P1,Town A,Person A,49-6151-111,300,XA"});
    writeFile(dir / "NODELIST.123", nodelist);
    ASSERT_EQ(mkfifo((dir / "points24.123").c_str(), 0644), 0);

    RunningConverter running = startConverterIn(dir.path());
    const int writer = openWhenReaderWaits(dir / "points24.123");
    if (writer >= 0) {
        const std::string workingFile = dir / "VELDRAN.II1";
        mounted = mount(workingFile.c_str(), workingFile.c_str(), nullptr, MS_BIND, nullptr) == 0;
        const std::string refusal = std::strerror(errno);
        EXPECT_TRUE(writeAll(writer, pointlist));
        close(writer);
        RunResult run = finishWithin(running);
        if (!mounted) GTEST_SKIP() << "cannot bind-mount a file here (needs root): " << refusal;

        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(visible(run.output),
                  visible(NodePhaseHeader + "Net 2:2401  Net_Alpha\r\n" + NodePhaseEnd + pointPhaseHeader("points24.123") +
                          pointPhaseNets("2401 ") + MergeHeader + RunCompleted));
    } else {
        ADD_FAILURE() << "the converter never opened the point list";
        finishWithin(running);
    }
    const std::string nodeLines = "49-40#MUSTERSTADT (2:2401/0)H\r\n";
    EXPECT_EQ(visible(readFile(dir / "VELDRAN.INP").value_or("<missing>")),
              visible(nodeLines + "49-6151#TOWN A (2:2401/0.1)P\r\n"));
    // The mounted working file stays; the other one is erased.
    EXPECT_EQ(visible(readFile(dir / "VELDRAN.II1").value_or("<missing>")), visible(nodeLines));
    EXPECT_FALSE(exists(dir / "VELDRAN.II2"));
}

}  // namespace
