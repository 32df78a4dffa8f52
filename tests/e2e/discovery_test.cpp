// Which nodelist the real binary picks, and how it ends when it picks none or
// cannot open the one it picked: exact console bytes, exit code, files left.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/console_texts.h"
#include "support/listing.h"
#include "support/process_watch.h"
#include "support/run_binary.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

void expectListing(const TempDir& dir, const Listing& expected) {
    EXPECT_EQ(shown(listingOf(dir)), shown(expected));
}

void expectConsole(const RunResult& run, const std::string& expected, int exitCode) {
    EXPECT_EQ(visible(run.output), visible(expected));
    EXPECT_EQ(run.exitCode, exitCode);
}

const std::string OldOutput = "an earlier run's VELDRAN.INP\r\n";

// One net of region 24; its name tells apart which list was read.
std::string nodelistWithNet(const std::string& netName) {
    return crlfLines({
        ";A comment",
        "Zone,2,Europe,Somewhere,Sysop,49-1-1,9600,CM",
        "Region,24,Germany,Somewhere,Sysop,49-2-2,9600,CM",
        "Host,2401," + netName + ",Musterstadt,Sysop,49-40-5551234,9600,CM",
        ",17,Sample Box,Musterstadt,Some Sysop,49-40-5551234,9600,CM",
        "Region,25,Elsewhere,Somewhere,Sysop,49-3-3,9600,CM",
    });
}

const std::string NodeLines = crlfLines({"49-40#MUSTERSTADT (2:2401/0)H", "49-40#MUSTERSTADT (2:2401/17)"});

// The console of a run that read nodelistWithNet(netName) and found none of
// the three point lists named by `days`.
std::string consoleWithoutPointlist(const std::string& netName, const std::vector<std::string>& days) {
    return NodePhaseHeader + "Net 2:2401  " + netName + "\r\n" + NodePhaseEnd +
           crlfLines({"Lesefehler:points24." + days[0], "Lesefehler:points24." + days[1],
                      "Lesefehler:points24." + days[2]}) +
           PointlistAdvice;
}

struct NoNodelistCase {
    const char* what;
    std::vector<std::string> files;
    std::vector<std::string> args;
};

TEST(Discovery, EndsWithCodeOneWhenNoNameIsAcceptable) {
    const NoNodelistCase cases[] = {
        {"empty directory", {}, {}},
        {"no name with a numeric extension",
         {"NODELIST", "NODELIST.TXT", "NODELIST.ZIP", "nodelist.12a", "NODELIST.", "NODELIST.$"},
         {}},
        {"every entry through '*', dots included", {"A.B.12", "NODELIST", "README"}, {"*"}},
        {"a name that does not exist", {"NODELIST.124"}, {"NODELIST.123"}},
        {"a directory that does not exist", {"NODELIST.123"}, {"nosuch/NODELIST.*"}},
        {"a pattern that matches nothing", {"NODELIST.123"}, {"nodelist.1?"}},
    };
    for (const NoNodelistCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        Listing before;
        for (const std::string& name : c.files) {
            writeFile(dir / name, "x\r\n");
            before[name] = "= x\r\n";
        }
        expectConsole(runConverterIn(dir.path(), c.args), NoNodelistMessage, 1);
        expectListing(dir, before);
    }
}

struct ChoiceCase {
    const char* what;
    std::vector<std::pair<std::string, std::string>> lists;  // file name, net name inside
    std::vector<std::string> args;
    std::string netRead;
    std::vector<std::string> days;  // of the point lists tried
};

TEST(Discovery, ChoosesTheFirstMatchWithANumericExtension) {
    const ChoiceCase cases[] = {
        {"NODELIST.ZIP comes first and is passed over",
         {{"NODELIST.ZIP", "Net_Zip"}, {"nodelist.123", "Net_123"}}, {}, "Net_123", {"123", "116", "130"}},
        {"a name without extension is passed over",
         {{"NODELIST", "Net_None"}, {"NODELIST.0ZP", "Net_0ZP"}, {"NODELIST.123", "Net_123"}}, {}, "Net_123",
         {"123", "116", "130"}},
        {"NODELIST.1234 is taken by its whole name", {{"NODELIST.1234", "Net_1234"}}, {}, "Net_1234",
         {"123", "116", "130"}},
        {"A.B.12 is passed over", {{"A.B.12", "Net_AB"}, {"NODELIST.124", "Net_124"}}, {"*"}, "Net_124",
         {"124", "117", "131"}},
        {"a second word that matches nothing changes nothing",
         {{"NODELIST.116", "Net_116"}, {"NODELIST.123", "Net_123"}}, {"NODELIST.123", "x"}, "Net_123",
         {"123", "116", "130"}},
        {"an empty first argument is no word",
         {{"NODELIST.116", "Net_116"}, {"NODELIST.123", "Net_123"}}, {"", "NODELIST.123"}, "Net_123",
         {"123", "116", "130"}},
        {"a name given in lower case finds the capitals", {{"NODELIST.123", "Net_123"}}, {"nodelist.123"},
         "Net_123", {"123", "116", "130"}},
        {"'?' stands for one character", {{"NODELIST.12", "Net_12"}, {"NODELIST.123", "Net_123"}},
         {"n?delist.1??"}, "Net_123", {"123", "116", "130"}},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        Listing expected;
        for (const auto& [name, net] : c.lists) {
            writeFile(dir / name, nodelistWithNet(net));
            expected[name] = "= " + nodelistWithNet(net);
        }
        expectConsole(runConverterIn(dir.path(), c.args), consoleWithoutPointlist(c.netRead, c.days), 2);
        expected["VELDRAN.II1"] = "= " + NodeLines;
        expected["VELDRAN.LCK"] = "= ";
        expectListing(dir, expected);
    }
}

// A point list of today's format for the node 2401/17 of nodelistWithNet; its
// town tells apart which list was read.
std::string pointlistWithTown(const std::string& town) {
    return crlfLines({";points", "Boss,2:2401/17", ",1,P1," + town + ",Person A,49-6151-111,300,XA"});
}

// The console of a complete run that read nodelistWithNet(netName) and the
// point list `pointlist`.
std::string completeRunConsole(const std::string& netName, const std::string& pointlist) {
    return NodePhaseHeader + "Net 2:2401  " + netName + "\r\n" + NodePhaseEnd + pointPhaseHeader(pointlist) +
           pointPhaseNets("2401 ") + MergeHeader + RunCompleted;
}

struct TimedList {
    std::string name;
    long long seconds;  // after NewestBase
    std::string linkTo;  // when not empty, the name is a link to this file, which has the time
};

struct NewestCase {
    const char* what;
    std::vector<TimedList> lists;
    std::string dayRead;
};

const long long NewestBase = 1700000000;

// Each nodelist comes with the point list of its day, so every run is complete
// and shows by its net name and its points which week it converted.
TEST(Discovery, ChoosesTheNodelistWrittenLast) {
    const NewestCase cases[] = {
        {"this week's list, written last", {{"NODELIST.351", 100, ""}, {"NODELIST.358", 200, ""}}, "358"},
        {"last week's list, written last", {{"NODELIST.351", 300, ""}, {"NODELIST.358", 200, ""}}, "351"},
        {"across a new year", {{"NODELIST.360", 100, ""}, {"NODELIST.003", 200, ""}}, "003"},
        {"equal times in byte order", {{"NODELIST.358", 100, ""}, {"NODELIST.351", 100, ""}}, "351"},
        {"a newer name without a numeric extension is passed over",
         {{"NODELIST.ZIP", 500, ""}, {"NODELIST.351", 100, ""}, {"NODELIST.358", 200, ""}}, "358"},
        {"a link counts with the time of its target, not its own",
         {{"NODELIST.351", 200, ""}, {"NODELIST.358", 100, "archive.358"}}, "351"},
    };
    for (const NewestCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        for (const TimedList& list : c.lists) {
            const std::string day = list.name.substr(list.name.find('.') + 1);
            const std::string file = list.linkTo.empty() ? list.name : list.linkTo;
            writeFile(dir / file, nodelistWithNet("Net_" + day));
            if (!list.linkTo.empty()) {
                ASSERT_EQ(symlink(list.linkTo.c_str(), (dir / list.name).c_str()), 0);
            }
            setModifiedTime(dir / file, NewestBase + list.seconds);
            writeFile(dir / ("points24." + day), pointlistWithTown("Town_" + day));
        }
        expectConsole(runConverterIn(dir.path()), completeRunConsole("Net_" + c.dayRead, "points24." + c.dayRead), 0);
        EXPECT_EQ(visible(readFile(dir / "VELDRAN.INP").value_or("<missing>")),
                  visible(NodeLines + "49-6151#TOWN_" + c.dayRead + " (2:2401/17.1)P\r\n"));
    }
}

TEST(Discovery, DefaultPatternInLowerCaseConvertsListsNamedInCapitals) {
    TempDir dir;
    const std::string points = crlfLines({";points", "H1,abc,2401/17,def", ",1,P1,Town A,Person A,49-6151-111,300,XA"});
    writeFile(dir / "NODELIST.123", nodelistWithNet("Net_Alpha"));
    writeFile(dir / "POINTS24.123", points);
    writeFile(dir / "VELDRAN.INP", OldOutput);
    expectConsole(runConverterIn(dir.path()), completeRunConsole("Net_Alpha", "points24.123"), 0);
    expectListing(dir, {{"NODELIST.123", "= " + nodelistWithNet("Net_Alpha")},
                        {"POINTS24.123", "= " + points},
                        {"VELDRAN.INP", "= " + NodeLines + "49-6151#TOWN A (2:2401/17.1)P\r\n"},
                        {"VELDRAN.LCK", "= "}});
}

struct UnopenedCase {
    const char* what;
    void (*arrange)(const TempDir& dir);
    std::vector<std::string> args;
    std::string chosen;  // the name the run reports
    Listing files;       // everything in the directory after the run
};

// When the chosen name cannot be opened the run names it and converts nothing.
TEST(Discovery, ChosenNodelistThatCannotBeOpenedIsNamed) {
    const UnopenedCase cases[] = {
        {"a directory written after the nodelist",
         [](const TempDir& dir) {
             ASSERT_EQ(mkdir((dir / "NODELIST.001").c_str(), 0755), 0);
             writeFile(dir / "NODELIST.123", nodelistWithNet("Net_Alpha"));
             setModifiedTime(dir / "NODELIST.123", 1700000000);
             setModifiedTime(dir / "NODELIST.001", 1700000001);
         },
         {},
         "NODELIST.001",
         {{"NODELIST.001", "<dir>"},
          {"NODELIST.123", "= " + nodelistWithNet("Net_Alpha")},
          {"VELDRAN.II1", "= "},
          {"VELDRAN.INP", "= " + OldOutput},
          {"VELDRAN.LCK", "= "}}},
        {"a directory in the directory the word names, named without it",
         [](const TempDir& dir) {
             ASSERT_EQ(mkdir((dir / "lists").c_str(), 0755), 0);
             ASSERT_EQ(mkdir((dir / "lists/NODELIST.123").c_str(), 0755), 0);
             writeFile(dir / "NODELIST.123", nodelistWithNet("Net_Here"));
         },
         {"lists/nodelist.*"},
         "NODELIST.123",
         {{"lists", "<dir>"},
          {"lists/NODELIST.123", "<dir>"},
          {"NODELIST.123", "= " + nodelistWithNet("Net_Here")},
          {"VELDRAN.II1", "= "},
          {"VELDRAN.INP", "= " + OldOutput},
          {"VELDRAN.LCK", "= "}}},
    };
    for (const UnopenedCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeFile(dir / "VELDRAN.INP", OldOutput);
        c.arrange(dir);
        expectConsole(runConverterIn(dir.path(), c.args), "Lesefehler:" + c.chosen + "\r\n", 2);
        expectListing(dir, c.files);
    }
}

// On Windows a backslash and a drive's colon end a directory part as '/'
// does; elsewhere they are bytes of a name, and no file is named so.
TEST(Discovery, BackslashAndDriveColonAreDirectoryPartsOnWindowsOnly) {
    TempDir dir;
    ASSERT_EQ(mkdir((dir / "lists").c_str(), 0755), 0);
    writeFile(dir / "lists/NODELIST.123", nodelistWithNet("Net_There"));
    writeFile(dir / "lists/POINTS24.123", pointlistWithTown("Town_There"));
    RunResult throughBackslash = runConverterIn(dir.path(), {"lists\\nodelist.*"});
    const std::string mapThere = readFile(dir / "VELDRAN.INP").value_or("<missing>");
    // Under wine the tests run in a directory of drive Z:, whose current
    // directory "Z:" names.
    writeFile(dir / "NODELIST.123", nodelistWithNet("Net_Here"));
    RunResult throughDrive = runConverterIn(dir.path(), {"Z:NODELIST.1*"});
    if (underWine()) {
        expectConsole(throughBackslash, completeRunConsole("Net_There", "points24.123"), 0);
        EXPECT_EQ(visible(mapThere), visible(NodeLines + "49-6151#TOWN_THERE (2:2401/17.1)P\r\n"));
        expectConsole(throughDrive, consoleWithoutPointlist("Net_Here", {"123", "116", "130"}), 2);
    } else {
        expectConsole(throughBackslash, NoNodelistMessage, 1);
        expectConsole(throughDrive, NoNodelistMessage, 1);
    }
    EXPECT_FALSE(exists(dir / "lists/VELDRAN.INP"));
}

// True when every line ends with CR LF and no CR or LF stands elsewhere.
bool allLinesEndWithCrLf(const std::string& text) {
    if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) return false;
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
    }
    return true;
}

// The requests are answered without touching the lists beside them.
TEST(Discovery, HelpAndVersionAnswerAndConvertNothing) {
    TempDir dir;
    writeFile(dir / "NODELIST.123", nodelistWithNet("Net_Alpha"));
    const Listing untouched = {{"NODELIST.123", "= " + nodelistWithNet("Net_Alpha")}};

    RunResult version = runConverterIn(dir.path(), {"--version"});
    EXPECT_EQ(version.exitCode, 0);
    const std::string prefix = "nl2veldran ";
    const std::string number = version.output.substr(std::min(prefix.size(), version.output.size()));
    EXPECT_EQ(version.output.rfind(prefix, 0), 0u) << visible(version.output);
    EXPECT_TRUE(allLinesEndWithCrLf(version.output) && number.size() > 2 &&
                number.find_first_not_of("0123456789.") == number.size() - 2)
        << visible(version.output);
    expectListing(dir, untouched);

    RunResult help = runConverterIn(dir.path(), {"--help", "NODELIST.123"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.output.rfind("Aufruf: nl2veldran", 0), 0u) << visible(help.output);
    EXPECT_NE(help.output.find("\r\n        nl2veldran --version   zeigt die Version\r\n"), std::string::npos)
        << visible(help.output);
    EXPECT_TRUE(allLinesEndWithCrLf(help.output)) << visible(help.output);
    expectListing(dir, untouched);

    // The spellings users try answer alike, only as the exact first argument.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--help"}, {"-h"}, {"/?"}, {"-h", "NODELIST.123"}, {"/?", "NODELIST.123"}}) {
        SCOPED_TRACE(args.front() + " and " + std::to_string(args.size() - 1) + " more");
        expectConsole(runConverterIn(dir.path(), args), help.output, 0);
        expectListing(dir, untouched);
    }
    for (const char* word : {"-H", "-help", "/?x", "-h "}) {
        SCOPED_TRACE(word);
        expectConsole(runConverterIn(dir.path(), {word}), NoNodelistMessage, 1);
        expectListing(dir, untouched);
    }
}

// The map of a run that read nodelistWithNet and pointlistWithTown(town).
std::string mapWithTown(const std::string& town) { return NodeLines + "49-6151#" + town + " (2:2401/17.1)P\r\n"; }

std::string noNetConsole(const std::string& nodelist) {
    return NodePhaseHeader + "In " + nodelist + " steht kein Netz der Region 2:24 !!!\r\n";
}

// The first bytes of a gzip file that holds NODELIST.358.
const char GzipStart[] = "\x1f\x8b\x08\x08\x9a\x3c\x61\x65\x00\x03NODELIST.358\x00\xa5\x92\r\n\x1a\xc1";

struct NoNetCase {
    const char* what;
    std::string nodelist;  // the bytes of NODELIST.358
    std::string where;     // the directory part of the lists
};

// A list that holds no net of the region would give a map of points alone;
// the map of an earlier run stays instead.
TEST(Discovery, NodelistWithoutANetOfTheRegionLeavesTheMapAlone) {
    const std::string full = nodelistWithNet("Net_358");
    const NoNetCase cases[] = {
        {"an empty list", "", ""},
        {"a transfer cut short before the first host", full.substr(0, full.find("Host,")), ""},
        {"a compressed file", std::string(GzipStart, sizeof GzipStart - 1), ""},
        {"a list without region 24",
         crlfLines({"Zone,2,Europe,S,S,1,9600,CM", "Region,25,Else,S,S,1,9600,CM", "Host,2501,Net_X,S,S,1,9600,CM",
                    ",1,B,S,S,1,9600"}),
         ""},
        {"region 24's nets in another zone only",
         crlfLines({"Zone,1,America,S,S,1,9600,CM", "Host,2401,Net_X,S,S,1,9600,CM", ",1,B,S,S,1,9600"}), ""},
        {"a list from another directory", "", "lists/"},
    };
    for (const NoNetCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        if (!c.where.empty()) {
            ASSERT_EQ(mkdir((dir / c.where).c_str(), 0755), 0);
        }
        writeFile(dir / (c.where + "NODELIST.358"), c.nodelist);
        writeFile(dir / (c.where + "points24.358"), pointlistWithTown("Town_358"));
        writeFile(dir / "VELDRAN.INP", OldOutput);
        Listing expected = {{c.where + "NODELIST.358", "= " + c.nodelist},
                            {c.where + "points24.358", "= " + pointlistWithTown("Town_358")},
                            {"VELDRAN.II1", "= "},
                            {"VELDRAN.INP", "= " + OldOutput},
                            {"VELDRAN.LCK", "= "}};
        if (!c.where.empty()) expected[c.where.substr(0, c.where.size() - 1)] = "<dir>";
        expectConsole(runConverterIn(dir.path(), {c.where + "nodelist.*"}), noNetConsole("NODELIST.358"), 2);
        expectListing(dir, expected);
    }
}

// NODELIST.358.gz reads as extension 358, but it is a copy in another form.
TEST(Discovery, CopiesInAnotherFormAreNoLists) {
    TempDir dir;
    writeFile(dir / "NODELIST.351", nodelistWithNet("Net_351"));
    writeFile(dir / "points24.351", pointlistWithTown("Town_351"));
    writeFile(dir / "NODELIST.358.gz", nodelistWithNet("Net_358"));
    writeFile(dir / "points24.358", pointlistWithTown("Town_358"));
    setModifiedTime(dir / "NODELIST.351", NewestBase);
    setModifiedTime(dir / "NODELIST.358.gz", NewestBase + 100);
    writeFile(dir / "VELDRAN.INP", OldOutput);
    const Listing lists = listingOf(dir);

    expectConsole(runConverterIn(dir.path(), {"NODELIST.358.gz"}), NoNodelistMessage, 1);
    expectListing(dir, lists);

    expectConsole(runConverterIn(dir.path()), completeRunConsole("Net_351", "points24.351"), 0);
    EXPECT_EQ(visible(readFile(dir / "VELDRAN.INP").value_or("<missing>")), visible(mapWithTown("TOWN_351")));
}

struct PackedRunCase {
    const char* what;
    std::vector<std::pair<std::string, long long>> lists;  // name, seconds after NewestBase
    std::string console;
    int exitCode;
};

// Converting last week's list while this week's waits in its archive would
// give an old map as new; the run says so before it locks or touches anything.
TEST(Discovery, ThisWeeksListStillPackedIsNamed) {
    const std::string packedZ58 = "NODELIST.Z58 ist noch gepackt - bitte erst auspacken !!!\r\n";
    const PackedRunCase cases[] = {
        {"packed and newer", {{"NODELIST.351", 100}, {"NODELIST.Z58", 200}}, packedZ58, 2},
        {"packed in lower case", {{"NODELIST.351", 100}, {"nodelist.r58", 200}},
         "nodelist.r58 ist noch gepackt - bitte erst auspacken !!!\r\n", 2},
        {"only packed", {{"NODELIST.Z58", 200}}, packedZ58, 2},
        {"packed and older", {{"NODELIST.351", 200}, {"NODELIST.Z44", 100}},
         completeRunConsole("Net_351", "points24.351"), 0},
        {"unpacked, with the archive's older time", {{"NODELIST.358", 100}, {"NODELIST.Z58", 200}},
         completeRunConsole("Net_358", "points24.358"), 0},
    };
    for (const PackedRunCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeFile(dir / "VELDRAN.INP", OldOutput);
        for (const auto& [name, seconds] : c.lists) {
            const std::string day = name.substr(name.size() - 3);
            writeFile(dir / name, nodelistWithNet("Net_" + day));
            setModifiedTime(dir / name, NewestBase + seconds);
            // Each plain list comes with its point list.
            if (std::isdigit(static_cast<unsigned char>(day[0]))) {
                writeFile(dir / ("points24." + day), pointlistWithTown("Town_" + day));
            }
        }
        const Listing before = listingOf(dir);
        RunResult run = runConverterIn(dir.path());
        expectConsole(run, c.console, c.exitCode);
        if (c.exitCode == 2) expectListing(dir, before);
    }
}

TEST(Discovery, WordsTheShellExpandedChooseAsThePatternDoes) {
    TempDir dir;
    for (const auto& [day, seconds] : std::vector<std::pair<std::string, long long>>{
             {"344", 100}, {"351", 200}, {"358", 300}}) {
        writeFile(dir / ("NODELIST." + day), nodelistWithNet("Net_" + day));
        writeFile(dir / ("points24." + day), pointlistWithTown("Town_" + day));
        setModifiedTime(dir / ("NODELIST." + day), NewestBase + seconds);
    }
    writeFile(dir / "NODELIST.ZIP", "an archive");
    const std::vector<std::vector<std::string>> commandLines = {
        {"NODELIST.*"},
        {"NODELIST.344", "NODELIST.351", "NODELIST.358", "NODELIST.ZIP"},
        {"NODELIST.344 NODELIST.351", "NODELIST.358"},
        {"junk", "NODELIST.344", "-v", "NODELIST.358", "--help", "nosuch/*"},
    };
    for (const std::vector<std::string>& args : commandLines) {
        SCOPED_TRACE(args.front() + " and " + std::to_string(args.size() - 1) + " more");
        expectConsole(runConverterIn(dir.path(), args), completeRunConsole("Net_358", "points24.358"), 0);
        EXPECT_EQ(visible(readFile(dir / "VELDRAN.INP").value_or("<missing>")), visible(mapWithTown("TOWN_358")));
    }
}

struct ElsewhereCase {
    const char* what;
    std::string lists;  // the directory the lists lie in, below the run's directory
    bool decoys;        // the run's directory holds lists of the same names
};

// The lists are read where they were found, and whatever the run writes stays
// in the directory it runs in; the console shows the names without their
// directory.
TEST(Discovery, ListsFromAnotherDirectoryAreReadWhereTheyLie) {
    const std::string deep = std::string(100, 'd') + "/" + std::string(100, 'e') + "/" + std::string(100, 'f');
    const ElsewhereCase cases[] = {
        {"a directory below", "lists", false},
        {"a directory below, beside decoys", "lists", true},
        {"a path longer than 255", deep, true},
    };
    for (const ElsewhereCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        fs::create_directories(dir / c.lists);
        writeFile(dir / (c.lists + "/NODELIST.358"), nodelistWithNet("Net_There"));
        writeFile(dir / (c.lists + "/POINTS24.358"), pointlistWithTown("Town_There"));
        if (c.decoys) {
            writeFile(dir / "NODELIST.358", nodelistWithNet("Net_Here"));
            writeFile(dir / "points24.358", pointlistWithTown("Town_Here"));
        }
        const Listing before = listingOf(dir);
        for (const std::string& word : {c.lists + "/nodelist.*", dir / (c.lists + "/NODELIST.358")}) {
            SCOPED_TRACE(word);
            expectConsole(runConverterIn(dir.path(), {word}), completeRunConsole("Net_There", "points24.358"), 0);
            Listing after = before;
            after["VELDRAN.INP"] = "= " + mapWithTown("TOWN_THERE");
            after["VELDRAN.LCK"] = "= ";
            expectListing(dir, after);
        }
    }
}

// A point list in the run's directory belongs to other lists than the one
// found elsewhere.
TEST(Discovery, PointListIsLookedForInTheNodelistsDirectoryOnly) {
    TempDir dir;
    ASSERT_EQ(mkdir((dir / "lists").c_str(), 0755), 0);
    writeFile(dir / "lists/NODELIST.358", nodelistWithNet("Net_There"));
    writeFile(dir / "points24.358", pointlistWithTown("Town_Here"));
    writeFile(dir / "VELDRAN.INP", OldOutput);
    expectConsole(runConverterIn(dir.path(), {"lists/NODELIST.358"}),
                  consoleWithoutPointlist("Net_There", {"358", "351", "365"}), 2);
    expectListing(dir, {{"lists", "<dir>"},
                        {"lists/NODELIST.358", "= " + nodelistWithNet("Net_There")},
                        {"points24.358", "= " + pointlistWithTown("Town_Here")},
                        {"VELDRAN.II1", "= " + NodeLines},
                        {"VELDRAN.INP", "= " + OldOutput},
                        {"VELDRAN.LCK", "= "}});
}

// A line file keeps 79 characters of a name: a longer one would open the file
// named by the 79, another file than the one chosen.
TEST(Discovery, NameLongerThanALineFileKeepsIsPassedOver) {
    TempDir dir;
    const std::string longName = std::string(80, 'N') + ".358";
    writeFile(dir / longName, nodelistWithNet("Net_Long"));
    writeFile(dir / longName.substr(0, 79), nodelistWithNet("Net_Cut"));
    writeFile(dir / "NODELIST.351", nodelistWithNet("Net_351"));
    writeFile(dir / "points24.351", pointlistWithTown("Town_351"));
    writeFile(dir / "points24.358", pointlistWithTown("Town_358"));
    setModifiedTime(dir / "NODELIST.351", NewestBase);
    setModifiedTime(dir / longName, NewestBase + 100);
    expectConsole(runConverterIn(dir.path(), {"N*"}), completeRunConsole("Net_351", "points24.351"), 0);
    EXPECT_EQ(visible(readFile(dir / "VELDRAN.INP").value_or("<missing>")), visible(mapWithTown("TOWN_351")));
    expectConsole(runConverterIn(dir.path(), {longName}), NoNodelistMessage, 1);
}

struct UnreadableCase {
    const char* what;
    std::string locked;  // the directory the user may not read, below the run's directory; "" for that one
    std::vector<std::string> args;
    std::string named;   // after "Lesefehler:"
};

// A search that cannot read its directory must not convert what it found
// elsewhere, nor say that there is no list.
TEST(Discovery, DirectoryThatCannotBeReadEndsTheRunBeforeAnythingIsTouched) {
    if (underWine()) GTEST_SKIP() << "POSIX only: another user and permission bits";
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the converter as another user";
    const std::string longDirectory = std::string(200, 'L');
    const UnreadableCase cases[] = {
        {"the run's own directory", "", {}, "nodelist.*"},
        {"a directory the word names", "locked", {"locked/NODELIST.*"}, "locked/NODELIST.*"},
        {"one of several words", "locked", {"NODELIST.*", "locked/NODELIST.*"}, "locked/NODELIST.*"},
        {"a long word is named whole", longDirectory, {longDirectory + "/nodelist.*"}, longDirectory + "/nodelist.*"},
    };
    for (const UnreadableCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeFile(dir / "NODELIST.351", nodelistWithNet("Net_351"));
        writeFile(dir / "points24.351", pointlistWithTown("Town_351"));
        writeFile(dir / "VELDRAN.INP", OldOutput);
        const std::string locked = c.locked.empty() ? dir.path() : dir / c.locked;
        if (!c.locked.empty()) {
            ASSERT_EQ(mkdir(locked.c_str(), 0755), 0);
            writeFile(locked + "/NODELIST.358", nodelistWithNet("Net_358"));
        }
        // Anyone may write and pass through, nobody else may list.
        ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
        ASSERT_EQ(chmod(locked.c_str(), c.locked.empty() ? 0733 : 0711), 0);
        const Listing before = listingOf(dir);

        // Root reads every directory, so the run is made as an ordinary user.
        RunningConverter running = startConverterAs(65534, 65534, dir.path(), c.args);
        RunResult run = finishWithin(running);

        expectConsole(run, "Lesefehler:" + c.named + "\r\n", 2);
        expectListing(dir, before);
    }
}

}  // namespace
