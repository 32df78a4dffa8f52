// Whole runs that differ in the point list: which week's list is found, and
// what its boss and point lines become.
#include <gtest/gtest.h>

#include <string>

#include "support/console_texts.h"
#include "support/run_binary.h"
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

const std::string NodeLines = crlfLines({
    "49-40#NORDHAFEN (2:2426/0)H",
    "49-4101#ALTDORF (2:2426/100)",
    "49-40#NORDHAFEN (2:2426/200)",
    "49-89#SUEDBERG (2:2427/0)H",
    "49-89#SUEDBERG (2:2427/300)",
});

const std::string NodePhaseConsole = NodePhaseHeader + "Net 2:2426  Net_Nord\r\nNet 2:2427  Net_Sued\r\n" + NodePhaseEnd;

std::string pointPhaseConsole(const std::string& name, const std::string& nets) {
    return pointPhaseHeader(name) + pointPhaseNets(nets);
}

const std::string MergeConsole = MergeHeader + RunCompleted;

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
    EXPECT_EQ(visible(run.output),
              visible(NodePhaseConsole + pointPhaseConsole("points24.123", "2426 2427 ") + MergeConsole));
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
    EXPECT_FALSE(exists(dir / "VELDRAN.II1"));
    EXPECT_FALSE(exists(dir / "VELDRAN.II2"));
}

struct WeekCase {
    const char* what;
    std::string fileOnDisk;
    std::string failedAttempts;  // the console's Lesefehler lines
    std::string nameOpened;
};

TEST(PointPhaseRun, TakesTheSameTheEarlierOrTheLaterWeek) {
    const std::string pointList = crlfLines({"H1,abc,2427/300,def", ",7,P4,Town E,Person E,49-6152-444,300,XA"});
    const WeekCase cases[] = {
        {"only the earlier week", "points24.116", crlfLines({"Lesefehler:points24.123"}), "points24.116"},
        // Counted from the first name's day part, not from the earlier one.
        {"only the later week", "points24.130", crlfLines({"Lesefehler:points24.123", "Lesefehler:points24.116"}),
         "points24.130"},
        {"the same week in capitals, opened by its lower-case name", "POINTS24.123", "", "points24.123"},
    };
    for (const WeekCase& c : cases) {
        TempDir runDir;
        writeFile(runDir / "NODELIST.123", Nodelist);
        writeFile(runDir / c.fileOnDisk, pointList);
        RunResult run = runConverterIn(runDir.path());
        EXPECT_EQ(run.exitCode, 0) << c.what;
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

TEST(PointPhaseRun, NoPointListEndsTheRunAndKeepsTheNodeLines) {
    const std::string earlierOutput = "49-40#OLD (2:2426/0)H\r\n";
    for (bool earlierRun : {false, true}) {
        TempDir runDir;
        writeFile(runDir / "NODELIST.123", Nodelist);
        // Lists of other weeks than the three tried are not taken.
        writeFile(runDir / "points24.109", crlfLines({"H1,abc,2426/100,def"}));
        writeFile(runDir / "points24.124", crlfLines({"H1,abc,2426/100,def"}));
        if (earlierRun) writeFile(runDir / "VELDRAN.INP", earlierOutput);
        RunResult run = runConverterIn(runDir.path());
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(visible(run.output),
                  visible(NodePhaseConsole +
                          crlfLines({"Lesefehler:points24.123", "Lesefehler:points24.116", "Lesefehler:points24.130"}) +
                          PointlistAdvice));
        EXPECT_EQ(visible(readFile(runDir / "VELDRAN.II1").value_or("<missing>")), visible(NodeLines));
        EXPECT_FALSE(exists(runDir / "VELDRAN.II2"));
        if (earlierRun) {
            EXPECT_EQ(visible(readFile(runDir / "VELDRAN.INP").value_or("<missing>")), visible(earlierOutput));
        } else {
            EXPECT_FALSE(exists(runDir / "VELDRAN.INP"));
        }
    }
}

}  // namespace
