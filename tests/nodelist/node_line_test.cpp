#include "nodelist/node_line.h"

#include <gtest/gtest.h>

#include <string>

#include "files/console.h"
#include "order/sorted_run.h"
#include "platform/in_memory.h"
#include "state/run_state.h"
#include "support/bytes.h"

using namespace nl2veldran;

namespace {

// makeNodeLine hands its line to the sorted run; flushing the run into a file
// shows exactly what was inserted. Each test starts in an empty directory in
// memory.
class NodeLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        memory::reset();
        takeStatus();
        startNodePhase();
        assign(currentNet, "2401");
        bind(runFile, "run.out");
        openWrite(runFile);
    }

    void TearDown() override {
        flushRun();
        close(runFile);
        takeStatus();
    }

    std::string written() {
        flushRun();
        close(runFile);
        std::string bytes = memory::fileBytes("run.out").value_or("<unreadable>");
        openWrite(runFile);
        return bytes;
    }
};

struct NodeLineCase {
    const char* line;
    const char* net;
    bool host;
    bool hub;
    const char* mapLine;
};

const NodeLineCase nodeLineCases[] = {
    {",17,Sample Box,Musterstadt,Some Sysop,49-40-5551234,9600,CM,XA", "2401", false, false,
     "49-40#MUSTERSTADT (2:2401/17)"},
    {"HOST,2401,Net Coordinator,Musterstadt,A Sysop,49-211-5550000,9600,CM", "2401", true, false,
     "49-211#MUSTERSTADT (2:2401/0)H"},
    {"HUB,100,Hub Box,Beispielheim,B Sysop,49-2345-555123,2400,XA", "2401", false, true,
     "49-2345#BEISPIELHEIM (2:2401/100)B"},
    {",17,Sample Box,Musterstadt,Some Sysop,40-5551234,9600,CM", "2401", false, false,
     "49-40#MUSTERSTADT (2:2401/17)"},
    {",17,Sample Box,Musterstadt,Some Sysop,4940-5551234,9600,CM", "2401", false, false,
     "49-40#MUSTERSTADT (2:2401/17)"},
    {",17,Sample Box,Musterstadt,Some Sysop,49-30-555-1234,9600,CM", "2401", false, false,
     "49-30#MUSTERSTADT (2:2401/17)"},
    {",17,Sample Box,Musterstadt,Some Sysop,-Unpublished-,300,XA", "2401", false, false,
     "-Unpublished#MUSTERSTADT (2:2401/17)"},
    {",17,Sample Box,Musterstadt,Some Sysop,-Unpublished,300,XA", "2401", false, false,
     "49-#MUSTERSTADT (2:2401/17)"},
    {",17,Sample Box,Musterstadt,Some Sysop,49-5551234,9600,CM", "2401", false, false,
     "49-49#MUSTERSTADT (2:2401/17)"},
    {",17,Sample Box,Musterstadt,Some Sysop,495551234,9600,CM", "2401", false, false,
     "49-49#MUSTERSTADT (2:2401/17)"},
    {",17,Sample Box,Musterstadt,Some Sysop,49,9600,CM", "2401", false, false, "49-49#MUSTERSTADT (2:2401/17)"},
    {",17,Sample Box,Musterstadt,Some Sysop,5551234,9600,CM", "2401", false, false,
     "49-00Fehler => MUSTERSTADT (2:2401/17)"},
    // The phone field needs its closing comma; without it the field is empty.
    {",17,Sample Box,Musterstadt,Some Sysop,49-40-5551234", "2401", false, false,
     "49-00Fehler => MUSTERSTADT (2:2401/17)"},
    {",17,Sample Box,,Some Sysop,49-40-5551234,9600,CM", "2401", false, false, "49-40# (2:2401/17)"},
    {"PVT,23,Sample Box,probedorf a.d. test,Some Sysop,-Unpublished-,9600,CM", "244", false, false,
     "-Unpublished#PROBEDORF A.D. TEST (2:244/23)"},
    // Both marks, host first.
    {"HOST,2401,Net Coordinator,Musterstadt,A Sysop,49-211-5550000,9600,CM", "2401", true, true,
     "49-211#MUSTERSTADT (2:2401/0)HB"},
    // No fields at all.
    {"", "2401", false, false, "49-00Fehler =>  (2:2401/)"},
    {"no comma at all", "2401", false, false, "49-00Fehler =>  (2:2401/)"},
    // The keyword never reaches the line.
    {"DOWN,9,Sample Box,Musterstadt,Some Sysop,49-40-5551234,9600", "2401", false, false,
     "49-40#MUSTERSTADT (2:2401/9)"},
    // Only a to z are capitalised; a code-page umlaut stays as it is.
    {",3,Box,k\x94ln-s\xfc" "d,Sysop,49-221-555,9600", "2401", false, false, "49-221#K\x94LN-S\xfc" "D (2:2401/3)"},
    // An '@' already in the phone field goes through the rule literally.
    {",4,Box,Ort,Sysop,a@b-c,9600", "2401", false, false, "49-a#ORT (2:2401/4)"},
    {",4,Box,Ort,Sysop,12@34-56-78,9600", "2401", false, false, "12-34@56#ORT (2:2401/4)"},
};

TEST_F(NodeLineTest, BuildsTheMapLineOfEachEntry) {
    for (const NodeLineCase& c : nodeLineCases) {
        SCOPED_TRACE(visible(c.line));
        assign(currentNet, c.net);
        hostPending = c.host;
        hubPending = c.hub;
        makeNodeLine(Text(c.line));
        EXPECT_FALSE(hostPending);
        EXPECT_FALSE(hubPending);
        EXPECT_EQ(visible(written()), visible(std::string(c.mapLine) + "\r\n"));
    }
}

TEST_F(NodeLineTest, MarksReachOnlyTheLineTheyWereSetFor) {
    hostPending = true;
    makeNodeLine(Text("HOST,2401,Net,Musterstadt,A Sysop,49-211-5550000,9600"));
    makeNodeLine(Text(",17,Box,Musterstadt,Sysop,49-40-5551234,9600"));
    hubPending = true;
    makeNodeLine(Text("HUB,100,Hub,Beispielheim,B Sysop,49-2345-555123,2400"));
    makeNodeLine(Text(",101,Box,Beispielheim,Sysop,49-2345-555124,2400"));
    EXPECT_EQ(visible(written()), visible(crlfLines({
                                      "49-211#MUSTERSTADT (2:2401/0)H",
                                      "49-40#MUSTERSTADT (2:2401/17)",
                                      "49-2345#BEISPIELHEIM (2:2401/100)B",
                                      "49-2345#BEISPIELHEIM (2:2401/101)",
                                  })));
}

// The nodes of a net share the start of its address and key; a net that
// comes back after another still gives its own, and a net that gives no key
// start leaves the key to the line.
TEST_F(NodeLineTest, EachNetGivesItsOwnAddressAndKey) {
    for (const char* net : {"2401", "240", "2401", "24/5", "2401"}) {
        assign(currentNet, net);
        makeNodeLine(Text(",7,Box,Ort,Sysop,49-40-1,9600"));
    }
    EXPECT_EQ(visible(written()), visible(crlfLines({
                                      "49-40#ORT (2:24/5/7)",  // key 2:24/05/7, from the line
                                      "49-40#ORT (2:240/7)",
                                      "49-40#ORT (2:2401/7)",
                                      "49-40#ORT (2:2401/7)",
                                      "49-40#ORT (2:2401/7)",
                                  })));
}

}  // namespace
