// A complete run over a nodelist with two nets of the region and the point
// list of the same day.
#include <gtest/gtest.h>

#include <string>

#include "support/console_texts.h"
#include "support/run_binary.h"
#include "support/test_files.h"

namespace {

// Region 24 lies between a zone 1 net of the same number and the regions 23
// and 25; its nodes and points are not listed in key order.
const std::string Nodelist = crlfLines({
    ";A made-up nodelist for day 123",
    "Zone,1,Zone_One,Place_Y,Coord_Y,1-555-0000,9600,CM",
    "Host,2401,Far_Net,Far_Town,Sysop_F,1-555-2401,9600,CM",
    ",1,Far_Node,Far_Town,Sysop_G,1-555-0001,9600",
    "Zone,2,Zone_Two,Place_Z,Coord_Z,49-30-000,9600,CM",
    "Region,23,Region_Two_Three,Place_Q,Coord_Q,49-30-001,9600,CM",
    "Host,2301,Net_Other,Town_O,Sysop_O,49-30-002,9600,CM",
    ",1,Other_Node,Town_O,Sysop_P,49-30-003,9600",
    "Region,24,Region_Two_Four,Place_R,Coord_R,49-30-004,9600,CM",
    "Host,2401,Net_Alpha,Alphadorf,Sysop_A,49-30-555000,9600,CM",
    ",5,Box_Five,Alphadorf,Sysop_B,49-30-555005,9600",
    ",17,Box_Seventeen,Betaheim,Sysop_C,49-331-555017,9600",
    ";S a comment inside the net",
    "Hub,10,Hub_Ten,Gammastadt,Sysop_D,49-6151-555010,9600,XA",
    "Host,2402,Net_Beta,Deltaburg,Sysop_E,49-40-555000,9600,CM",
    "Pvt,3,Box_Three,Deltaburg,Sysop_F,-Unpublished-,9600",
    "Region,25,Region_Two_Five,Place_S,Coord_S,49-30-005,9600,CM",
    "Host,2501,Net_Gamma,Town_G,Sysop_G,49-30-006,9600,CM",
});

// Node 17 comes before node 5 and its point 2 before point 1, so the merged order cannot simply be
// the order of this list. The numbers come in three forms that must give the same kind of key:
// 49-331-5551701 and 0331-5551702 both become 49-331, and 4940-5550031 becomes 49-40. Hosts 2401/0
// and 2402/0 and hub 10 have no points, so their lines must pass through the merge alone.
const std::string Pointlist = crlfLines({
    ";A made-up point list for day 123",
    "Host,24,2401/17,Box_Seventeen,Sysop_C,49-331-555017,9600",
    ",2,Point_Two,Betaheim,Person_2,0331-5551702,9600",
    ",1,Point_One,Betaheim,Person_1,49-331-5551701,9600",
    "Host,24,2401/5,Box_Five,Sysop_B,49-30-555005,9600",
    ",1,Point_A,Alphadorf,Person_A,49-30-5550051,9600",
    "Host,24,2402/3,Box_Three,Sysop_F,-Unpublished-,9600",
    ",1,Point_B,Deltaburg,Person_B,4940-5550031,9600",
});

// Follows both lists through all phases to the merged file. Nodes are sorted by number within
// their net, so hub 10 moves ahead of node 17, and a node's points come directly after it: 5, 5.1,
// 10, 17, 17.2, 17.1. A point takes its key from its own number, not from its node: 2402/3 is
// unpublished, but 2402/3.1 has 49-40.
TEST(NormalRun, WritesEveryMessageAndTheMergedFile) {
    TempDir dir;
    writeFile(dir / "NODELIST.123", Nodelist);
    // The extension must match the nodelist's, since the expected console text names points24.123
    // with no failed attempt before it.
    writeFile(dir / "points24.123", Pointlist);

    RunResult run = runConverterIn(dir.path());

    EXPECT_EQ(run.exitCode, 0);
    // Net_Alpha appears once although zone 1 also has a net 2401, and the nets of regions 23 and
    // 25 are absent. The point phase names 2401 once, though two Host lines of the point list
    // belong to it.
    EXPECT_EQ(visible(run.output), visible(NodePhaseHeader + "Net 2:2401  Net_Alpha\r\nNet 2:2402  Net_Beta\r\n" +
                                           NodePhaseEnd + pointPhaseHeader("points24.123") +
                                           pointPhaseNets("2401 2402 ") + MergeHeader + RunCompleted));
    // Equal keys keep the order of the point list: 17.2 before 17.1.
    EXPECT_EQ(visible(readFile(dir / "VELDRAN.INP").value_or("<missing>")), visible(crlfLines({
                                                                              "49-30#ALPHADORF (2:2401/0)H",
                                                                              "49-30#ALPHADORF (2:2401/5)",
                                                                              "49-30#ALPHADORF (2:2401/5.1)P",
                                                                              "49-6151#GAMMASTADT (2:2401/10)B",
                                                                              "49-331#BETAHEIM (2:2401/17)",
                                                                              "49-331#BETAHEIM (2:2401/17.2)P",
                                                                              "49-331#BETAHEIM (2:2401/17.1)P",
                                                                              "49-40#DELTABURG (2:2402/0)H",
                                                                              "-Unpublished#DELTABURG (2:2402/3)",
                                                                              "49-40#DELTABURG (2:2402/3.1)P",
                                                                          })));
    // A completed merge removes both working files; a run that ends early can leave them behind,
    // so their absence belongs to the success checked here.
    EXPECT_FALSE(exists(dir / "VELDRAN.II1"));
    EXPECT_FALSE(exists(dir / "VELDRAN.II2"));
}

}  // namespace
