// Whole runs of the converter over the in-memory platform, for what only the
// run as a whole shows: the order the lines end up in. Each run is a converter
// started afresh, in a child of its own, which judges what the run left.
#include <gtest/gtest.h>

#include <string>

#include "platform/in_memory.h"
#include "support/bytes.h"
#include "support/memory_run.h"

using namespace nl2veldran;

namespace {

const std::string ZoneAndRegion = crlfLines({
    "Zone,2,Europe,Somewhere,Sysop,49-1-1,9600,CM",
    "Region,24,Germany,Somewhere,Sysop,49-2-2,9600,CM",
});

// Converts `nodelist` and `pointlist` (NODELIST.123, POINTS24.123) and ends
// the child: 0 when the run ended with 0 and VELDRAN.INP holds `expected`.
[[noreturn]] void convertAndJudge(const std::string& nodelist, const std::string& pointlist,
                                  const std::string& expected) {
    memory::reset();
    memory::putFile("NODELIST.123", nodelist);
    memory::putFile("POINTS24.123", pointlist);
    MemoryRunResult run = runInMemory();
    std::string problems;
    if (run.exitCode != 0) problems += "exit code " + std::to_string(run.exitCode) + "\n" + visible(run.console);
    std::string output = memory::fileBytes("VELDRAN.INP").value_or("<missing>");
    if (output != expected) problems += "VELDRAN.INP:\n" + visible(output) + "\nexpected:\n" + visible(expected);
    endJudging(problems);
}

// A place name may hold a '(' of its own; the address that orders a line is
// the one its "(2" opens, in the node phase and in the merge alike.
TEST(WholeRun, APlaceNameHoldingABracketDoesNotMoveItsLine) {
    const std::string nodelist = ZoneAndRegion + crlfLines({
                                                     "Host,2401,Net_Alpha,Musterstadt,Sysop,49-40-5551234,9600,CM",
                                                     ",5,Box,Z(B,Sysop,49-40-5551234,9600,CM",
                                                     ",17,Box,A(Z,Sysop,49-40-5551234,9600,CM",
                                                     "Region,25,Elsewhere,Somewhere,Sysop,49-3-3,9600,CM",
                                                 });
    const std::string pointlist = crlfLines({
        "H1,abc,2401/5,def",
        ",1,P,Q(Z,Person,49-6151-111,300,XA",
        "H1,abc,2401/17,def",
        ",1,P,Q(A,Person,49-6151-111,300,XA",
    });
    const std::string expected = crlfLines({
        "49-40#MUSTERSTADT (2:2401/0)H",
        "49-40#Z(B (2:2401/5)",
        "49-6151#Q(Z (2:2401/5.1)P",
        "49-40#A(Z (2:2401/17)",
        "49-6151#Q(A (2:2401/17.1)P",
    });
    EXPECT_EXIT(convertAndJudge(nodelist, pointlist, expected), ::testing::ExitedWithCode(0), "^$");
}

}  // namespace
