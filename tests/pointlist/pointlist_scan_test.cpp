/*
 * Checks how the lines of a point list are told apart as points, bosses and lines to skip, and
 * what a whole list then puts on the console and into VELDRAN.II2. The first tests call the
 * classification and the two address functions alone. PointlistScanTest sends complete lists
 * through runPointPhase(): startCase() opens the console, scan() runs the phase and closes the
 * console, and only then are the outputs compared, so a further scan() needs a startCase() first.
 * The last test holds the fast classification and the boss view against their plain references, on
 * fixed and on random lines.
 */
#include "pointlist/point_phase.h"
#include "pointlist/pointlist_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "files/console.h"
#include "order/sorted_run.h"
#include "platform/in_memory.h"
#include "state/run_state.h"
#include "support/bytes.h"
#include "support/console_texts.h"

using namespace nl2veldran;

namespace {

struct BossCase {
    const char* line;
    std::string net;
    std::string node;
};

// The window has a fixed width, so whether a node is found depends on the length of the net. In
// "H1,abc,2426/123456,x" the window is "2426/12345": no ',' follows the '/', and the node is
// empty. In "H1,abc,24/123456,x" it is "24/123456,": the ',' is the tenth character, and the whole
// node is taken.
TEST(BossAddress, TakenFromTheTenCharactersAfterTheSecondComma) {
    // With a single comma the expected net shows that comma as '*': the window "H1,2426/10" gives
    // "H1*2426", a text that stands nowhere in the line. This is the one kind of line for which
    // bossAddressViewOf() may leave the answer to bossAddressOf().
    const BossCase cases[] = {
        {"H1,abc,2426/100,def", "2426", "100"},
        {"Host,24,2401/5,Box_Five,Sysop,49-30-1,9600", "2401", "5"},
        // The address ends the line: no ',' follows the node within the window.
        {"H1,abc,2426/100", "2426", ""},
        // The node does not end within the window.
        {"H1,abc,2426/123456,x", "2426", ""},
        // A node that ends within the window comes whole; the scan keeps four.
        {"H1,abc,24/123456,x", "24", "123456"},
        {"H1,abc,24261/5,x", "24261", "5"},
        {"H1,abc,/100,def", "", "100"},
        // A ',' before the '/' leaves the node empty.
        {"H1,abc,24,26/100", "24,26", ""},
        // One comma only: the window is the line's first ten characters.
        {"H1,2426/100", "H1*2426", ""},
        // The window is fixed: whatever stands in it before the '/' is the net.
        {"H1,abc,def,2426/100", "def,2426", ""},
        // No comma, or no '/' in the window: nothing to take.
        {"Host", "", ""},
        {"H1,abc,2426-100,def", "", ""},
    };
    for (const BossCase& c : cases) {
        BossAddress boss = bossAddressOf(Text(c.line));
        EXPECT_EQ(std::string(boss.net.view()), c.net) << c.line;
        EXPECT_EQ(std::string(boss.node.view()), c.node) << c.line;
    }
}

struct KindCase {
    const char* line;
    PointListLineKind kind;
    const char* entry;  // for a point: what is built as its line
};

// "Hold,3,P,..." also begins with 'H'; taken as a boss line it would lose the point and could
// change net and node for the points after it. Case does not matter for the keywords and for
// "Boss", but it does for the 'H': "hOLD,1,x" is a point, while "h1,abc,..." is skipped.
TEST(PointListLine, KeywordPointsComeBeforeBossLines) {
    using enum PointListLineKind;
    const KindCase cases[] = {
        {",1,P,Town A,O,49-6151-1,300", Point, ",1,P,Town A,O,49-6151-1,300"},
        {"Pvt,1,P,Town A,O,-Unpublished-,300", Point, ",1,P,Town A,O,-Unpublished-,300"},
        {"Hold,3,P,Town A,O,49-6151-1,300", Point, ",3,P,Town A,O,49-6151-1,300"},
        {"Down,4,P,Town A,O,49-6151-1,300", Point, ",4,P,Town A,O,49-6151-1,300"},
        {"Point,5,P,Town A,O,49-6151-1,300", Point, ",5,P,Town A,O,49-6151-1,300"},
        {"PVT,1,x", Point, ",1,x"},
        {"pvt,1,x", Point, ",1,x"},
        {"hOLD,1,x", Point, ",1,x"},
        {"POINT,", Point, ","},
        {",", Point, ","},
        // A keyword must be followed by ',' directly.
        {"Pvt", Other, ""},
        {"Pvt ,1,x", Other, ""},
        {" Pvt,1,x", Other, ""},
        {"Pvtx,1,x", Other, ""},
        {"Points,1,x", Other, ""},
        {"Hold", HBoss, ""},
        {"Hold 3,x", HBoss, ""},
        {"Holdx,1,x", HBoss, ""},
        // Every other line that begins with 'H' stays a boss line.
        {"Host,24000,240/1,x", HBoss, ""},
        {"Hub,1,x", HBoss, ""},
        {"H1,abc,2426/100,def", HBoss, ""},
        {"H", HBoss, ""},
        {"h1,abc,2426/100,def", Other, ""},
        {"Boss,2:240/1", Boss, ""},
        {"boss,2:240/1", Boss, ""},
        {"BOSS,2:240/1", Boss, ""},
        {"  Boss  ,2:240/1", Boss, ""},
        {"Boss", Boss, ""},
        {" boss ", Boss, ""},
        {"Boss,", Boss, ""},
        {"Bossy,2:240/1", Other, ""},
        {"Bo ss,2:240/1", Other, ""},
        {";A comment", Other, ""},
        {"", Other, ""},
    };
    for (const KindCase& c : cases) {
        PointListLine line = classifyPointListLine(c.line);
        EXPECT_EQ(line.kind, c.kind) << c.line;
        // The entry starts at the ',' behind the keyword, so "Pvt,1,x" and ",1,x" both hand on
        // ",1,x", and the building of the line need not know about keywords. For the other kinds
        // it must be empty.
        EXPECT_EQ(std::string(Text(line.entry).view()), c.entry) << c.line;
    }
}

struct BossFormatCase {
    const char* line;
    // Needed beside the two texts, because an empty net or node does not mark a foreign boss:
    // "Boss,2:/5" is of the region although its net is empty.
    bool ofRegion;
    std::string net;
    std::string node;
};

// Blanks do not count, so " 2 : 240 / 21 99 " reads as "2:240/2199". The zone is compared as a
// number, which accepts "0002" as 2 and turns down "20" and "00". An address without ':' is of the
// region, but one with nothing before the ':' is not. The node ends at '.' or '@'. A boss that is
// not of the region must give neither net nor node.
TEST(BossFormatAddress, TakenFromTheSecondFieldWithoutBlanks) {
    const BossFormatCase cases[] = {
        {"Boss,2:240/2199", true, "240", "2199"},
        {"Boss,240/2199", true, "240", "2199"},
        {"Boss,02:240/2199", true, "240", "2199"},
        {"Boss,0002:240/5", true, "240", "5"},
        {"Boss,2:240/2199.0", true, "240", "2199"},
        {"Boss,2:240/2199@fidonet", true, "240", "2199"},
        {"Boss,2:240/2199.0@fidonet", true, "240", "2199"},
        {"Boss,2:240/2199@fido.net", true, "240", "2199"},
        {"Boss, 2 : 240 / 21 99 ", true, "240", "2199"},
        {"  boss ,2:240/1", true, "240", "1"},
        {"BOSS,2:2426/100", true, "2426", "100"},
        // Net and node come whole; the scan keeps four characters of each.
        {"Boss,2:24261/123456", true, "24261", "123456"},
        {"Boss,2:240/2199,Some_Name,Town,Sysop,49-431-1,300", true, "240", "2199"},
        {"Boss,2:/5", true, "", "5"},
        {"Boss,2:240/", true, "240", ""},
        // Not of the region: another zone, a zone that is no number, no '/'.
        {"Boss,1:240/2199", false, "", ""},
        {"Boss,20:240/2199", false, "", ""},
        {"Boss,00:240/2199", false, "", ""},
        {"Boss,x:240/2199", false, "", ""},
        {"Boss,+2:240/2199", false, "", ""},
        {"Boss,:240/2199", false, "", ""},
        {"Boss,2:240", false, "", ""},
        {"Boss,2:240.5", false, "", ""},
        {"Boss,", false, "", ""},
        {"Boss", false, "", ""},
        {"Boss,,2:240/1", false, "", ""},
    };
    for (const BossFormatCase& c : cases) {
        BossAddress boss = bossFormatAddressOf(c.line);
        EXPECT_EQ(boss.ofRegion, c.ofRegion) << c.line;
        EXPECT_EQ(std::string(boss.net.view()), c.net) << c.line;
        EXPECT_EQ(std::string(boss.node.view()), c.node) << c.line;
    }
}

// Runs the point phase, and so the scan, on a point list in a directory in
// memory, empty at the start of each test, and captures the console and
// VELDRAN.II2.
class PointlistScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        memory::reset();
        startCase();
    }

    // Kept apart from SetUp() so that one test can run several lists. Each list must start with an
    // empty net: the case whose first boss line has no net follows one that ended in net 2426, and
    // with that net still set it would count as a change.
    void startCase() {
        startRun();
        bind(console, "console.out");
        openWrite(console);
    }

    // The day 123 in the nodelist's name makes points24.123 the first name tried, so the list is
    // found at once and no "Lesefehler" line belongs in the expected console text. Closing the
    // console comes last, so that console.out is complete when consoleOutput() reads it.
    void scan(const std::string& list) {
        memory::putFile("points24.123", list);
        assign(nodelistName, "NODELIST.123");
        EXPECT_EQ(runPointPhase().end, PhaseEnd::Done);
        close(console);
    }

    std::string consoleOutput() { return memory::fileBytes("console.out").value_or("<unreadable>"); }
    // "<missing>" differs from an empty file, so a phase that never creates VELDRAN.II2 fails even
    // in the cases that expect no points.
    std::string workingFile() { return memory::fileBytes("VELDRAN.II2").value_or("<missing>"); }
};

// The console of the phase around the line of nets met, after the empty
// lines before the point list is looked for.
std::string phaseConsole(const std::string& nets) {
    return NodePhaseEnd + pointPhaseHeader("points24.123") + pointPhaseNets(nets);
}

struct ScanCase {
    const char* what;
    std::string list;
    // The nets in the order met, cut to four characters and each followed by a blank. An empty net
    // met after a real one adds a blank alone, as in "2426  ".
    std::string nets;
    // The whole of VELDRAN.II2, one stretch for each flush that had points; lines are sorted
    // within a stretch, not across stretches.
    std::string points;
};

// Sorting goes by the boss's address, and the points of one boss keep the order of the list: under
// 2426/100, TOWN C with point 3 stays before TOWN A with point 1. Across the bosses of a net the
// order shows whether a flush took place. For net 24261, TOWN B of node 6 comes out before TOWN A
// of node 5; without the flush between them they would change places.
TEST_F(PointlistScanTest, FollowsBossLinesAndFlushesAtEachChangeOfNet) {
    // A boss of another zone leaves the current net alone. The bosses 2:240/1, 1:240/2 and 2:240/3
    // therefore give "240 " once, and the points of the first and the third are sorted together.
    const ScanCase cases[] = {
        {"points of one net are sorted, a net that comes back gets a stretch of its own",
         crlfLines({"H1,abc,2426/200,x", ",1,P,Town C,O,49-6151-1,300", "H1,abc,2426/100,x",
                    ",1,P,Town A,O,49-6151-1,300", "H1,abc,2427/5,x", ",1,P,Town E,O,49-6151-1,300",
                    "H1,abc,2426/50,x", ",1,P,Town F,O,49-6151-1,300"}),
         "2426 2427 2426 ",
         crlfLines({"49-6151#TOWN A (2:2426/100.1)P", "49-6151#TOWN C (2:2426/200.1)P",
                    "49-6151#TOWN E (2:2427/5.1)P", "49-6151#TOWN F (2:2426/50.1)P"})},
        {"a five-digit net never equals the four kept, so each boss line flushes",
         crlfLines({"H1,abc,24261/6,x", ",1,P,Town B,O,49-6151-1,300", "H1,abc,24261/5,x",
                    ",1,P,Town A,O,49-6151-1,300"}),
         "2426 2426 ",
         crlfLines({"49-6151#TOWN B (2:2426/6.1)P", "49-6151#TOWN A (2:2426/5.1)P"})},
        {"an empty net is no change while the net is still empty",
         crlfLines({"H1,abc,/100,x", ",1,P,Town A,O,49-6151-1,300"}), "",
         crlfLines({"49-6151#TOWN A (2:/100.1)P"})},
        {"an empty net after a real one is a change",
         crlfLines({"H1,abc,2426/100,x", ",1,P,Town B,O,49-6151-1,300", "H1,abc,/100,x",
                    ",1,P,Town A,O,49-6151-1,300"}),
         "2426  ", crlfLines({"49-6151#TOWN B (2:2426/100.1)P", "49-6151#TOWN A (2:/100.1)P"})},
        {"points before the first boss line have no net and no boss node",
         crlfLines({",1,P,Town A,O,49-6151-1,300", "H1,abc,2426/100,x", ",2,P,Town B,O,49-6151-1,300"}), "2426 ",
         crlfLines({"49-6151#TOWN A (2:/.1)P", "49-6151#TOWN B (2:2426/100.2)P"})},
        {"a list without boss lines leaves the line of nets empty",
         crlfLines({",1,P,Town A,O,49-6151-1,300"}), "", crlfLines({"49-6151#TOWN A (2:/.1)P"})},
        {"a boss node keeps its first four characters; an address at the line end gives none",
         crlfLines({"H1,abc,24/123456,x", ",1,P,Town A,O,49-6151-1,300", "H1,abc,24/7", ",2,P,Town B,O,49-6151-1,300"}),
         "24 ", crlfLines({"49-6151#TOWN B (2:24/.2)P", "49-6151#TOWN A (2:24/1234.1)P"})},
        {"other lines are skipped, also after a point line",
         crlfLines({"H1,abc,2426/100,x", ",1,P,Town A,O,49-6151-1,300", "h1,abc,2427/1,x", " ,9,P,Blank,O,49-6151-1,300",
                    ";,9,P,Comment,O,49-6151-1,300", "", ",2,P,Town B,O,49-6151-1,300"}),
         "2426 ", crlfLines({"49-6151#TOWN A (2:2426/100.1)P", "49-6151#TOWN B (2:2426/100.2)P"})},
        {"a boss line is never a point, whatever follows the H",
         crlfLines({"H,1,P,Town X,O,49-6151-1,300", "H1,abc,2426/100,x"}), "2426 ", ""},
        {"Boss lines set net and node as H lines do",
         crlfLines({"Boss,2:2426/200", ",1,P,Town C,O,49-6151-1,300", "Boss,2:2426/100",
                    ",1,P,Town A,O,49-6151-1,300", "Boss,2:2427/5", ",1,P,Town E,O,49-6151-1,300"}),
         "2426 2427 ",
         crlfLines({"49-6151#TOWN A (2:2426/100.1)P", "49-6151#TOWN C (2:2426/200.1)P",
                    "49-6151#TOWN E (2:2427/5.1)P"})},
        {"a five-digit Boss net never equals the four kept",
         crlfLines({"Boss,2:24261/6", ",1,P,Town B,O,49-6151-1,300", "Boss,2:24261/12345",
                    ",1,P,Town A,O,49-6151-1,300"}),
         "2426 2426 ",
         crlfLines({"49-6151#TOWN B (2:2426/6.1)P", "49-6151#TOWN A (2:2426/1234.1)P"})},
        {"a boss of another zone skips its points and changes nothing",
         crlfLines({"Boss,2:240/1", ",1,P,Town A,O,49-6151-1,300", "Boss,1:240/2", ",1,P,Skipped,O,49-6151-1,300",
                    "Pvt,2,P,Skipped,O,49-6151-1,300", "Boss,2:240/3", ",1,P,Town B,O,49-6151-1,300"}),
         "240 ", crlfLines({"49-6151#TOWN A (2:240/1.1)P", "49-6151#TOWN B (2:240/3.1)P"})},
        {"the net and node stay those of the last boss of the region",
         crlfLines({"Boss,2:240/1", "Boss,1:241/2", "Boss,240/7", ",1,P,Town A,O,49-6151-1,300"}), "240 ",
         crlfLines({"49-6151#TOWN A (2:240/7.1)P"})},
        {"a bare Boss and one without '/' skip as well; an H line ends a skip",
         crlfLines({"Boss", ",1,P,Skipped,O,49-6151-1,300", "Boss,2:240", ",2,P,Skipped,O,49-6151-1,300",
                    "H1,abc,2426/100,x", ",1,P,Town A,O,49-6151-1,300"}),
         "2426 ", crlfLines({"49-6151#TOWN A (2:2426/100.1)P"})},
        {"an H line ends the skip of a boss of another zone",
         crlfLines({"Boss,2:240/1", "Boss,3:1/1", ",1,P,Skipped,O,49-6151-1,300", "H1,abc,240/9,x",
                    ",1,P,Town A,O,49-6151-1,300"}),
         "240 ", crlfLines({"49-6151#TOWN A (2:240/9.1)P"})},
        {"keyword points are points under either kind of boss, a Hold point no boss",
         crlfLines({"H1,abc,2426/100,x", "Hold,3,P,Town C,O,49-6151-1,300", "Pvt,1,P,Town A,O,49-6151-1,300",
                    "Boss,2:2427/5", "Down,2,P,Town D,O,49-6151-1,300", "point,4,P,Town E,O,49-6151-1,300",
                    "Pvtx,9,P,Skipped,O,49-6151-1,300"}),
         "2426 2427 ",
         crlfLines({"49-6151#TOWN C (2:2426/100.3)P", "49-6151#TOWN A (2:2426/100.1)P",
                    "49-6151#TOWN D (2:2427/5.2)P", "49-6151#TOWN E (2:2427/5.4)P"})},
        {"a keyword point gives the line its ',' twin gives",
         crlfLines({"Boss,2:240/2199", "Pvt,1,Private_Point,Town,Sysop,-Unpublished-,300",
                    ",1,Private_Point,Town,Sysop,-Unpublished-,300"}),
         "240 ",
         crlfLines({"@U-published#TOWN (2:240/2199.1)P", "@U-published#TOWN (2:240/2199.1)P"})},
        {"points before a boss of another zone as the first boss are kept, those after it skipped",
         crlfLines({"Pvt,1,P,Town A,O,49-6151-1,300", "Boss,1:1/1", ",2,P,Skipped,O,49-6151-1,300"}), "",
         crlfLines({"49-6151#TOWN A (2:/.1)P"})},
        {"an empty point list", "", "", ""},
    };
    for (const ScanCase& c : cases) {
        // The directory in memory is not emptied between cases; each case puts its list under the
        // same name as the one before.
        startCase();
        scan(c.list);
        EXPECT_EQ(visible(consoleOutput()), visible(phaseConsole(c.nets))) << c.what;
        EXPECT_EQ(visible(workingFile()), visible(c.points)) << c.what;
        EXPECT_EQ(listFile.state, FileState::Closed) << c.what;
        EXPECT_EQ(runFile.state, FileState::Closed) << c.what;
        // No boss line follows the last net's points, so a count of 0, together with the expected
        // lines, shows that they were flushed when the list ended.
        EXPECT_EQ(sortedRun.count, 0) << c.what;
        EXPECT_EQ(fileStatus, 0) << c.what;
    }
}

// The nets met reach a terminal as they are met, not when the list ends: the
// second net's boss line lies in the list's second block, so the first net
// must have been handed to the terminal before that block is read, and the
// second before the list's end is looked for.
TEST_F(PointlistScanTest, EachNetReachesATerminalAtOnce) {
    std::string list = "H1,abc,2401/1,x\r\n,1,P,Town A,O,49-6151-1,300\r\n";
    while (list.size() <= 8192) list += ";" + std::string(60, 'x') + "\r\n";
    list += "H1,abc,2402/1,x\r\n";
    memory::putFile("points24.123", list);
    memory::putTerminal("tty");
    // SetUp() left the console open on console.out; it is closed before the name is bound to the
    // terminal instead.
    close(console);
    bind(console, "tty");
    openWrite(console);
    assign(nodelistName, "NODELIST.123");
    // Events logged while the test was being set up are left out of the count.
    std::size_t before = memory::events().size();
    EXPECT_EQ(runPointPhase().end, PhaseEnd::Done);

    // The writes to the terminal after each read of the list, up to the next.
    std::vector<int> writesAfterRead;
    for (std::size_t i = before; i < memory::events().size(); ++i) {
        const std::string& event = memory::events()[i];
        // Each read of the list opens a new counter. Writes before the first read, such as the
        // phase's header, find no counter yet and are passed over.
        if (event == "read points24.123") writesAfterRead.push_back(0);
        else if (event == "write tty" && !writesAfterRead.empty()) ++writesAfterRead.back();
    }
    // Must stop the test on failure, since the next two checks index the first two counters.
    ASSERT_GE(writesAfterRead.size(), 2u) << "the list must take two reads at least";
    // Exactly one write: the net goes out by itself, and the header must already have gone out
    // before the list was read.
    EXPECT_EQ(writesAfterRead[0], 1) << "the first net waited for the second block";
    // At least one, because the counter of the last read also takes in whatever the phase writes
    // up to its end.
    EXPECT_GE(writesAfterRead[1], 1) << "the second net waited for the list's end";
    EXPECT_EQ(visible(memory::fileBytes("tty").value_or("")), visible(phaseConsole("2401 2402 ")));
}

}  // namespace

namespace {

// Lines of the shapes the classification and the boss address look at:
// keywords and "Boss" in any case with blanks, 'H' lines with commas and
// slashes in and around the window, and random bytes between them.
std::string randomPointListLine(std::mt19937& random) {
    // The ',' stands in the table twice and so comes up twice as often as any other piece, since
    // keywords, "Boss" and the address window all depend on commas.
    static const char* const Pieces[] = {"Pvt", "pVT", "Hold", "HOLD", "Down", "Point", "Boss", "bOsS", " ", ",",
                                         ",", "/", "H", "Host", "24", "2401", "2:", "Points", "Pv", "x", "\xe4"};
    std::string line;
    int pieces = int(random() % 8);
    for (int i = 0; i < pieces; ++i) {
        // One piece in four is a single byte of any value, zero and line ends included. With no
        // pieces at all the line is empty, which is a case of its own.
        if (random() % 4 == 0) {
            line += static_cast<char>(random() % 256);
        } else {
            line += Pieces[random() % (sizeof Pieces / sizeof Pieces[0])];
        }
    }
    return line.substr(0, 255);
}

// A failed ASSERT leaves only this helper, so the calling loops go on with their next line. The
// text is passed with its length, so a zero byte inside a random line does not end it.
void expectFastEqualsPlain(const std::string& text) {
    Text line{TextView(std::string_view(text))};
    PointListLine fast = classifyPointListLine(line);
    PointListLine plain = plainClassifyPointListLine(line);
    ASSERT_EQ(fast.kind, plain.kind) << visible(text);
    // Compares addresses, not contents: both calls get the same line, so both entries must begin
    // at the same character of it, and an empty entry must agree in this as well.
    ASSERT_EQ(fast.entry.data, plain.entry.data) << visible(text);
    ASSERT_EQ(fast.entry.length, plain.entry.length) << visible(text);

    BossView view = bossAddressViewOf(line);
    BossAddress boss = bossAddressOf(line);
    if (!view.known) {
        // Only a line with one comma is left to the texts.
        ASSERT_EQ(std::count(text.begin(), text.end(), ','), 1) << visible(text);
        return;
    }
    // Here contents are compared, because the view points into the line while bossAddressOf()
    // gives texts of its own. Both must be whole, as the cut to four characters comes later, in
    // the scan.
    ASSERT_EQ(Text(view.net).view(), boss.net.view()) << visible(text);
    ASSERT_EQ(Text(view.node).view(), boss.node.view()) << visible(text);
}

TEST(PointListLine, FastClassificationAndBossViewEqualTheirReferences) {
    const char* const rows[] = {
        ",1,P,Town A,O,49-6151-1,300", "Pvt,1,x", "pvt,1,x", "hOLD,1,x", "POINT,", ",", "Pvt", "Pvt ,1,x",
        " Pvt,1,x", "Pvtx,1,x", "Points,1,x", "Hold", "Hold 3,x", "Holdx,1,x", "Host,24000,240/1,x", "Hub,1,x",
        "H", "h1,abc,2426/100,def", "Boss,2:240/1", "  Boss  ,2:240/1", "Boss", " boss ", "Boss,", "Bossy,2:240/1",
        "Bo ss,2:240/1", ";A comment", "", "H1,abc,2426/100,def", "H1,abc,2426/100", "H1,abc,2426/123456,x",
        "H1,abc,24/123456,x", "H1,abc,/100,def", "H1,abc,24,26/100", "H1,2426/100", "H1,abc,def,2426/100",
        "Host", "H1,abc,2426-100,def", "H1,abc,", "H1,,/",
    };
    for (const char* row : rows) expectFastEqualsPlain(row);
    // A fixed seed, and plain remainders instead of a library distribution, give the same lines on
    // each run and platform, so a line that fails once can be met again.
    std::mt19937 random(612);
    for (int i = 0; i < 1000000; ++i) expectFastEqualsPlain(randomPointListLine(random));
}

}  // namespace
