// Which nodelist the real binary picks, and how it ends when it picks none or
// cannot open the one it picked: exact console bytes, exit code, files left.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/console_texts.h"
#include "support/listing.h"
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
        {"of two arguments only the first counts",
         {{"NODELIST.116", "Net_116"}, {"NODELIST.123", "Net_123"}}, {"NODELIST.123", "NODELIST.116"}, "Net_123",
         {"123", "116", "130"}},
        {"the joining blank ends the first word",
         {{"NODELIST.116", "Net_116"}, {"NODELIST.123", "Net_123"}}, {"NODELIST.123", "x"}, "Net_123",
         {"123", "116", "130"}},
        {"an empty first argument leaves the second as first word",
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

// The name that discovery chose is opened in the current directory; when that
// fails the run names it and converts nothing.
TEST(Discovery, ChosenNodelistThatCannotBeOpenedHereIsNamed) {
    const UnopenedCase cases[] = {
        {"found through a directory that the pattern names",
         [](const TempDir& dir) {
             ASSERT_EQ(mkdir((dir / "lists").c_str(), 0755), 0);
             writeFile(dir / "lists/NODELIST.123", nodelistWithNet("Net_There"));
         },
         {"lists/NODELIST.*"},
         "NODELIST.123",
         {{"lists", "<dir>"},
          {"lists/NODELIST.123", "= " + nodelistWithNet("Net_There")},
          {"VELDRAN.II1", "= "},
          {"VELDRAN.INP", "= " + OldOutput},
          {"VELDRAN.LCK", "= "}}},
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
    RunResult throughBackslash = runConverterIn(dir.path(), {"lists\\NODELIST.*"});
    // Under wine the tests run in a directory of drive Z:, whose current
    // directory "Z:" names.
    writeFile(dir / "NODELIST.123", nodelistWithNet("Net_Here"));
    RunResult throughDrive = runConverterIn(dir.path(), {"Z:NODELIST.1*"});
    if (underWine()) {
        // Found in lists, opened here: the list of this directory is read.
        expectConsole(throughBackslash, "Lesefehler:NODELIST.123\r\n", 2);
        expectConsole(throughDrive, consoleWithoutPointlist("Net_Here", {"123", "116", "130"}), 2);
    } else {
        expectConsole(throughBackslash, NoNodelistMessage, 1);
        expectConsole(throughDrive, NoNodelistMessage, 1);
    }
}

// The search may look elsewhere, but the list is opened in the current directory.
TEST(Discovery, NodelistFoundThroughADirectoryIsOpenedHere) {
    TempDir dir;
    ASSERT_EQ(mkdir((dir / "lists").c_str(), 0755), 0);
    writeFile(dir / "lists/NODELIST.123", nodelistWithNet("Net_There"));
    writeFile(dir / "NODELIST.123", nodelistWithNet("Net_Here"));
    expectConsole(runConverterIn(dir.path(), {"lists/NODELIST.*"}),
                  consoleWithoutPointlist("Net_Here", {"123", "116", "130"}), 2);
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

}  // namespace
