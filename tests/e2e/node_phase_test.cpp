/*
 * Runs the converter end to end on nodelists that have no point list beside them, which isolates
 * what the node phase prints and writes. Each test puts a nodelist into its own TempDir, starts
 * the converter there, and then compares the exit code, the console text and the working file it
 * left. The first test covers which entries are taken, the second covers order, number forms and
 * line length. Both build their expected console text with one helper, which fits only a nodelist
 * of day 123.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/console_texts.h"
#include "support/run_binary.h"
#include "support/test_files.h"

namespace {

// Without a point list the run ends after the node phase, so VELDRAN.II1
// stays behind and shows what the node phase wrote.
std::string withNoPointlistTail(const std::string& netLines) {
    // The three names follow from the nodelist's extension: the same day 123, then 123 - 7 = 116,
    // then 123 + 7 = 130. A test that writes a nodelist of another day needs other names here. The
    // net lines are joined as they are, so they must bring their own line ends.
    return NodePhaseHeader + netLines + NodePhaseEnd +
           crlfLines({"Lesefehler:points24.123", "Lesefehler:points24.116", "Lesefehler:points24.130"}) +
           PointlistAdvice;
}

TEST(NodePhase, WorkedNodelistGivesNetLinesAndSortedWorkingFile) {
    TempDir dir;
    // Lone_Node stands under the region before its first host, and Net_Gamma follows the line of
    // region 25. Neither may reach the console or the working file, nor may the zone and region
    // entries themselves.
    writeFile(dir / "NODELIST.123", crlfLines({
                                        ";A made-up nodelist",
                                        "Zone,2,Zone_Two,Place_Z,Coord_Z,00-00-000,9600,CM",
                                        "Region,24,Region_Two_Four,Place_R,Coord_R,00-00-001,9600,CM",
                                        ",7,Lone_Node,Town_L,Sysop_L,00-00-002,9600",
                                        "Host,2401,Net_Alpha,Town_A,Sysop_A,00-00-003,9600,CM",
                                        ",1,Node_One,Town_A,Sysop_B,00-00-004,9600",
                                        ";S a comment",
                                        "Hub,100,Hub_North,Town_B,Sysop_C,00-00-005,9600",
                                        ",101,Node_Two,Town_B,Sysop_D,00-00-006,9600",
                                        "Host,240,Net_Beta,Town_C,Sysop_E,00-00-007,9600",
                                        "Pvt,5,Node_Three,Town_C,Sysop_F,-Unpublished-,9600",
                                        "Region,25,Region_Two_Five,Place_S,Coord_S,00-00-008,9600",
                                        "Host,2501,Net_Gamma,Town_G,Sysop_G,00-00-009,9600",
                                    }));

    RunResult result = runConverterIn(dir.path());

    EXPECT_EQ(result.exitCode, 2);
    // Net numbers are padded to four places, so 240 has a blank before it, and names keep their
    // underscores. Net 240 stays second, as in the nodelist, although its number is lower.
    EXPECT_EQ(visible(result.output), visible(withNoPointlistTail(crlfLines({
                                          "Net 2:2401  Net_Alpha",
                                          "Net 2: 240  Net_Beta",
                                      }))));
    // The key is the number up to its second hyphen: 00-00-003 gives 00-00, and -Unpublished-,
    // whose first hyphen leads, gives -Unpublished. The host becomes node 0 with an H, the hub
    // gets a B, and the Pvt entry no mark.
    EXPECT_EQ(visible(readFile(dir / "VELDRAN.II1").value_or("<missing>")), visible(crlfLines({
                                                                                "00-00#TOWN_A (2:2401/0)H",
                                                                                "00-00#TOWN_A (2:2401/1)",
                                                                                "00-00#TOWN_B (2:2401/100)B",
                                                                                "00-00#TOWN_B (2:2401/101)",
                                                                                "00-00#TOWN_C (2:240/0)H",
                                                                                "-Unpublished#TOWN_C (2:240/5)",
                                                                            })));
    EXPECT_FALSE(exists(dir / "VELDRAN.INP"));
    EXPECT_FALSE(exists(dir / "VELDRAN.II2"));
}

// Each net's lines in key order, nets in the order of their hosts, lines cut
// to 55 characters.
TEST(NodePhase, WorkingFileHoldsEachNetSorted) {
    TempDir dir;
    // No region line comes before these hosts, yet both nets are expected, and the last one is
    // ended by the end of the file alone.
    writeFile(dir / "nodelist.123", crlfLines({
                                        "Zone,2,Z,P,C,00-00-0,9600",
                                        "Host,2402,Beta,Bonn,S,49-228-555,9600",
                                        ",20,N,Bonn,S,49-228-556,9600",
                                        ",3,N,Bonn,S,228-557,9600",
                                        ",12345,N,Bonn,S,49-228-558,9600",
                                        "Host,2401,Alpha,Hamburg,S,49-40-555,9600",
                                        ",9,N,Eine sehr lange Ortsangabe mit vielen Worten,S,49-40-556,9600",
                                        ",8,N,Hamburg,S,4940556,9600",
                                    }));

    RunResult result = runConverterIn(dir.path());

    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(visible(result.output), visible(withNoPointlistTail(crlfLines({
                                          "Net 2:2402  Beta",
                                          "Net 2:2401  Alpha",
                                      }))));
    // Nodes are ordered by number, not as text: 3, 20, 12345. The number 228-557 gains the missing
    // 49, while 4940556, having no hyphen, is expected as 49-49. In the long line, 6 characters of
    // key and 44 of place leave 5 for " (2:2"; node 9 still follows node 8 although its number is
    // cut off.
    EXPECT_EQ(visible(readFile(dir / "VELDRAN.II1").value_or("<missing>")),
              visible(crlfLines({
                  "49-228#BONN (2:2402/0)H",
                  "49-228#BONN (2:2402/3)",
                  "49-228#BONN (2:2402/20)",
                  "49-228#BONN (2:2402/12345)",
                  "49-40#HAMBURG (2:2401/0)H",
                  "49-49#HAMBURG (2:2401/8)",
                  "49-40#EINE SEHR LANGE ORTSANGABE MIT VIELEN WORTEN (2:2",
              })));
    EXPECT_FALSE(exists(dir / "VELDRAN.INP"));
}

}  // namespace
