/*
 * Runs the whole node phase on a nodelist in memory and checks what a caller can see afterwards:
 * the outcome, the console text, the bytes of VELDRAN.II1 and the state of both files. Each row
 * starts from a fresh memory and run state, and its arrange step injects at most one failure
 * before the phase runs. The rows separate failures on opening, where nothing is announced, from
 * failures during the scan, where the header is already out and both files must end closed.
 */
#include "nodelist/node_phase.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>

#include "files/console.h"
#include "platform/in_memory.h"
#include "state/run_state.h"
#include "support/bytes.h"
#include "support/console_texts.h"

using namespace nl2veldran;

namespace {

const std::string RegionNet = crlfLines({
    "Zone,2,Europe,Somewhere,Sysop,49-1-1,9600,CM",
    "Region,24,Germany,Somewhere,Sysop,49-2-2,9600,CM",
    "Host,2401,Net_Alpha,Musterstadt,Sysop,49-40-5551234,9600,CM",
    ",17,Box,Musterstadt,Sysop,49-40-5551234,9600,CM",
});
// The zone and region lines give no line of their own; the host becomes node 0 with the mark H,
// and node 17 follows it.
const std::string RegionNetLines = crlfLines({"49-40#MUSTERSTADT (2:2401/0)H", "49-40#MUSTERSTADT (2:2401/17)"});
// Has a zone 2 host, but its net 2501 does not begin with 24, so the scan finds nothing to
// convert.
const std::string OtherRegion = crlfLines({
    "Zone,2,Europe,Somewhere,Sysop,49-1-1,9600,CM",
    "Region,25,Elsewhere,Somewhere,Sysop,49-3-3,9600,CM",
    "Host,2501,Net_Beta,Elsewhere,Sysop,49-30-5551234,9600,CM",
});

struct NodePhaseCase {
    const char* what;
    std::optional<std::string> nodelist;  // NODELIST.123, when there is one
    std::function<void()> arrange;
    PhaseEnd end;
    std::string failedName;  // FileFailed only
    FailureSide side;
    std::string console;
    // No value means the content is not compared; an empty string means the file must exist and be
    // empty, as it does even when the nodelist is missing.
    std::optional<std::string> nodeLines;  // VELDRAN.II1 as the phase leaves it
    bool closesBoth;
};

// The phase ends with what the driver needs to report it, and a phase that
// got to its scan closes both files whatever the scan met.
TEST(NodePhase, EndsWithWhatTheDriverReportsAndClosesWhatItOpened) {
    // Only rows whose scan reaches the host expect the net line; a read that fails at once leaves
    // the bare NodePhaseHeader.
    const std::string header = NodePhaseHeader + "Net 2:2401  Net_Alpha\r\n";
    const NodePhaseCase cases[] = {
        {"a net of the region is converted", RegionNet, [] {}, PhaseEnd::Done, "", FailureSide::Read, header,
         RegionNetLines, true},
        {"a list without a net of the region", OtherRegion, [] {}, PhaseEnd::NoNet, "", FailureSide::Read,
         NodePhaseHeader, "", true},
        {"a nodelist that does not open is named; nothing is announced", std::nullopt, [] {}, PhaseEnd::FileFailed,
         "NODELIST.123", FailureSide::Read, "", "", false},
        {"the nodelist is named when VELDRAN.II1 fails too", std::nullopt,
         [] { memory::putDirectory("VELDRAN.II1"); }, PhaseEnd::FileFailed, "NODELIST.123", FailureSide::Read, "",
         std::nullopt, false},
        {"a VELDRAN.II1 that cannot be made is named", RegionNet, [] { memory::putDirectory("VELDRAN.II1"); },
         PhaseEnd::FileFailed, "VELDRAN.II1", FailureSide::Write, "", std::nullopt, false},
        {"a read of the nodelist that fails", RegionNet, [] { memory::failCall(memory::Call::Read, 1, EIO); },
         PhaseEnd::FileFailed, "NODELIST.123", FailureSide::Read, NodePhaseHeader, "", true},
        {"a write of VELDRAN.II1 that fails", RegionNet, [] { memory::failCall(memory::Call::Write, 1, ENOSPC); },
         PhaseEnd::FileFailed, "VELDRAN.II1", FailureSide::Write, header, std::nullopt, true},
    };
    for (const NodePhaseCase& c : cases) {
        memory::reset();
        startRun();
        if (c.nodelist) memory::putFile("NODELIST.123", *c.nodelist);
        c.arrange();
        assign(nodelistName, "NODELIST.123");
        openConsole();

        PhaseOutcome outcome = runNodePhase();
        closeConsole();
        EXPECT_EQ(outcome.end, c.end) << c.what;
        // The failure is compared only here, so the name and side given in the other rows are mere
        // fillers.
        if (c.end == PhaseEnd::FileFailed) {
            EXPECT_EQ(outcome.failure.name.view(), c.failedName) << c.what;
            EXPECT_EQ(outcome.failure.side, c.side) << c.what;
        }
        EXPECT_EQ(visible(memory::standardOutputBytes()), visible(c.console)) << c.what;
        if (c.nodeLines) {
            EXPECT_EQ(visible(memory::fileBytes("VELDRAN.II1").value_or("<missing>")), visible(*c.nodeLines)) << c.what;
        }
        if (c.closesBoth) {
            EXPECT_EQ(listFile.state, FileState::Closed) << c.what;
            EXPECT_EQ(runFile.state, FileState::Closed) << c.what;
        }
    }
}

}  // namespace
