// The working files as the real binary handles them: each slot writes through
// its own 8192-byte buffer, and a working file that will not go after a
// complete merge does not undo the run.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "support/console_texts.h"
#include "support/listing.h"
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

// Every block of VELDRAN.II1 fails on /dev/full. With the slot's own buffer
// nothing is handed over before the file is closed, so every net line is
// printed; a slot left on a small buffer would fail at the first flush and
// silence the later net lines.
TEST(WorkingFiles, NodeLinesGoOutInBlocksOfTheSlotsOwnBuffer) {
    if (underWine()) GTEST_SKIP() << "POSIX only: the full disk is a symbolic link to /dev/full";
    TempDir dir;
    writeFile(dir / "NODELIST.123", threeNets());
    ASSERT_EQ(symlink("/dev/full", (dir / "VELDRAN.II1").c_str()), 0);

    RunResult run = runConverterIn(dir.path());

    EXPECT_EQ(visible(run.output), visible(NodePhaseHeader + crlfLines({
                                                                 "Net 2:2401  Net_Alpha",
                                                                 "Net 2:2402  Net_Beta",
                                                                 "Net 2:2403  Net_Gamma",
                                                                 "Schreibfehler:VELDRAN.II1",
                                                             })));
    EXPECT_EQ(run.exitCode, 2);
}

// A bind mount on VELDRAN.II1 can be written and read but not removed.
class MountedWorkingFile : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(held, "");
        writeFile(dir / "VELDRAN.II1", "");
        if (mount(held.c_str(), (dir / "VELDRAN.II1").c_str(), nullptr, MS_BIND, nullptr) != 0) {
            GTEST_SKIP() << "cannot bind-mount a file here (needs root): " << std::strerror(errno);
        }
        mounted = true;
    }
    void TearDown() override {
        if (mounted) umount((dir / "VELDRAN.II1").c_str());
    }

    TempDir dir;
    TempDir elsewhere;
    std::string held = elsewhere / "held";
    bool mounted = false;
};

TEST_F(MountedWorkingFile, AFailedEraseAfterACompleteMergeStillEndsTheRunWell) {
    const std::string nodelist = Region + crlfLines({
                                              "Host,2401,Net_Alpha,Musterstadt,Sysop,49-40-5551234,9600,CM",
                                              "Region,25,Elsewhere,Somewhere,Sysop,49-3-3,9600,CM",
                                          });
    const std::string pointlist = crlfLines({"H1,abc,2401/0,def", ",1,P1,Town A,Person A,49-6151-111,300,XA"});
    writeFile(dir / "NODELIST.123", nodelist);
    writeFile(dir / "points24.123", pointlist);

    RunResult run = runConverterIn(dir.path());

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(visible(run.output),
              visible(NodePhaseHeader + "Net 2:2401  Net_Alpha\r\n" + NodePhaseEnd + pointPhaseHeader("points24.123") +
                      pointPhaseNets("2401 ") + MergeHeader + RunCompleted));
    const std::string nodeLines = "49-40#MUSTERSTADT (2:2401/0)H\r\n";
    EXPECT_EQ(visible(readFile(dir / "VELDRAN.INP").value_or("<missing>")),
              visible(nodeLines + "49-6151#TOWN A (2:2401/0.1)P\r\n"));
    // The mounted working file stays; the other one is erased.
    EXPECT_EQ(visible(readFile(dir / "VELDRAN.II1").value_or("<missing>")), visible(nodeLines));
    EXPECT_FALSE(exists(dir / "VELDRAN.II2"));
}

}  // namespace
