/*
 * Feeds short nodelists to scanRegion and checks the nets announced on the console, the node lines
 * in the run file and the line at which reading stopped. The scan first searches for a zone 2 host
 * whose net begins with 24, then hands on the lines of the region, writing the collected net out
 * at each further host. Files, current line and net, the sorted run and the latched fileStatus are
 * shared state, which the fixture sets up before and clears after each test. The later tests stop
 * the scan early, by a region line or a failure, and check that the rest of the list stays unread.
 */
#include "nodelist/region_scan.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "files/console.h"
#include "order/sorted_run.h"
#include "platform/in_memory.h"
#include "state/run_state.h"
#include "support/bytes.h"

using namespace nl2veldran;

namespace {

// The scan reads list.txt and writes run.out and console.out, in a directory
// in memory that each test starts empty; the fixture sets the state the driver
// leaves before the node phase. A scan that kept reading after a failure would
// never return: the test's time limit ends it.
class RegionScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        memory::reset();
        // Clears a status that may still be latched, because a scan that starts with one set reads
        // nothing.
        takeStatus();
        startNodePhase();
        assign(currentNet, "");
        assign(currentLine, "");
        bind(console, "console.out");
        openWrite(console);
        bind(runFile, "run.out");
        openWrite(runFile);
    }

    void TearDown() override {
        // The run is flushed before its file closes, so that no line stays in the shared run for
        // the next test. Tests that closed runFile themselves make this fail; the takeStatus
        // further down clears what that latches.
        flushRun();
        close(listFile);
        close(runFile);
        close(console);
        takeStatus();
        bind(console, "");
        openWrite(console);
    }

    // Stores the lines with CR LF ends as list.txt and leaves listFile open at the first line,
    // ready for scanRegion.
    void openList(const std::vector<std::string>& lines) {
        std::string bytes;
        for (const std::string& line : lines) bytes += line + "\r\n";
        memory::putFile("list.txt", bytes);
        bind(listFile, "list.txt");
        openRead(listFile);
    }

    // Comes before runBytes and consoleBytes are compared, so that they see finished files. It
    // does not flush the sorted run: a line the scan forgot there is missing from the result.
    void finish() {
        close(runFile);
        close(console);
    }

    std::string runBytes() const { return memory::fileBytes("run.out").value_or("<unreadable>"); }
    std::string consoleBytes() const { return memory::fileBytes("console.out").value_or("<unreadable>"); }
};

// The expected lines stand without their line ends, which crlfLines adds; an empty list means that
// the file must be empty.
struct ScanCase {
    const char* name;
    std::vector<std::string> nodelist;
    std::vector<std::string> console;
    std::vector<std::string> run;
};

// GoogleTest finds this overload through the namespace of ScanCase and prints the name of a
// failing case instead of the raw bytes of the struct.
void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

const std::vector<ScanCase>& scanCases() {
    // The net is cut out as the four characters after the comma of the keyword. Host,24015 gives
    // 2401; Host,245 drops the comma it caught and is padded to four places on the console;
    // Host,24,Tiny yields 24,T. Inside the region a zone line is treated as a node and does not
    // change the zone, so the host 2402 after Zone,3 still counts. Once a host outside 24 has
    // ended the region loop, zone lines take effect again and the host 2403 under Zone,3 is
    // ignored.
    static const std::vector<ScanCase> cases = {
        {"zone line without a digit leaves no zone",
         {"Zone,2,Z", "Zone,", "Host,2401,Alpha,Town_A,S,00-00-1,9600", ",1,N,Town_A,S,00-00-2,9600", "Zone,2,Z",
          "Zone", "Host,2402,Beta,Town_B,S,00-00-3,9600"},
         {},
         {}},
        {"only the first digit of the zone counts",
         {"Zone,20,Z", "Host,2401,Alpha,Town_A,S,00-00-1,9600"},
         {"Net 2:2401  Alpha"},
         {"00-00#TOWN_A (2:2401/0)H"}},
        {"lines before the first zone and hosts of other zones are ignored",
         {"Host,2401,Early,Town_A,S,00-00-1,9600", "Zone,1,Z", "Host,2401,One,Town_A,S,00-00-1,9600",
          ",1,N,Town_A,S,00-00-2,9600", "Zone,2,Z", "Host,2501,Other,Town_G,S,00-00-9,9600",
          "Host,2402,Beta,Town_B,S,00-00-3,9600"},
         {"Net 2:2402  Beta"},
         {"00-00#TOWN_B (2:2402/0)H"}},
        {"no host of region 24 gives nothing",
         {"Zone,2,Z", "Region,25,R", "Host,2501,Gamma,Town_G,S,00-00-9,9600", ",1,N,Town_G,S,00-00-2,9600"},
         {},
         {}},
        {"five-digit net keeps four, three-digit net keeps three",
         {"Zone,2,Z", "Host,24015,Long,Town_L,S,00-00-1,9600", ",3,N,Town_L,S,00-00-2,9600",
          "Host,245,Short,Town_S,S,00-00-3,9600"},
         {"Net 2:2401  Long", "Net 2: 245  Short"},
         {"00-00#TOWN_L (2:2401/0)H", "00-00#TOWN_L (2:2401/3)", "00-00#TOWN_S (2:245/0)H"}},
        {"two-digit net is taken by position",
         {"Zone,2,Z", "Host,24,Tiny,Town_T,S,00-00-1,9600", ",3,N,Town_T,S,00-00-2,9600"},
         {"Net 2:24,T  Tiny"},
         {"00-00#TOWN_T (2:24,T/0)H", "00-00#TOWN_T (2:24,T/3)"}},
        {"keywords in any case, the rest keeps its case",
         {"zone,2,z", "hOsT,2401,net alpha,town_a,s,00-00-1,9600", "hub,100,hub box,town_h,s,00-00-2,9600",
          "pvt,5,n,town_p,s,00-00-3,9600"},
         {"Net 2:2401  net alpha"},
         {"00-00#TOWN_A (2:2401/0)H", "00-00#TOWN_P (2:2401/5)", "00-00#TOWN_H (2:2401/100)B"}},
        {"each host flushes its net, sorted within the net",
         {"Zone,2,Z", "Host,2402,Beta,Town_B,S,00-00-1,9600", ",9,N,Town_B,S,00-00-2,9600",
          ",3,N,Town_B,S,00-00-3,9600", "Host,2401,Alpha,Town_A,S,00-00-4,9600", ",7,N,Town_A,S,00-00-5,9600",
          ",2,N,Town_A,S,00-00-6,9600"},
         {"Net 2:2402  Beta", "Net 2:2401  Alpha"},
         {"00-00#TOWN_B (2:2402/0)H", "00-00#TOWN_B (2:2402/3)", "00-00#TOWN_B (2:2402/9)",
          "00-00#TOWN_A (2:2401/0)H", "00-00#TOWN_A (2:2401/2)", "00-00#TOWN_A (2:2401/7)"}},
        {"inside the region comments are skipped, empty and zone lines handed on",
         {"Zone,2,Z", "Host,2401,Alpha,Town_A,S,00-00-1,9600", ";S a comment", "", "Zone,3,Z3,Town_Z,C,00-00-2,9600",
          "Host,2402,Beta,Town_B,S,00-00-3,9600"},
         {"Net 2:2401  Alpha", "Net 2:2402  Beta"},
         {"00-00#TOWN_A (2:2401/0)H", "49-00Fehler =>  (2:2401/)", "00-00#TOWN_Z (2:2401/3)",
          "00-00#TOWN_B (2:2402/0)H"}},
        // The host outside 24 is still a host; the search then skips to the
        // next host of region 24 and hands it on without a flush.
        {"a host outside 24 ends the region loop",
         {"Zone,2,Z", "Host,2401,Alpha,Town_A,S,00-00-1,9600", ",1,N,Town_A,S,00-00-2,9600",
          "Host,2501,Gamma,Town_G,S,00-00-3,9600", ",7,N,Town_G,S,00-00-4,9600", "Zone,3,Z",
          "Host,2403,Three,Town_3,S,00-00-5,9600", "Zone,2,Z", "Host,2402,Beta,Town_B,S,00-00-6,9600",
          ",3,N,Town_B,S,00-00-7,9600"},
         {"Net 2:2401  Alpha", "Net 2:2501  Gamma", "Net 2:2402  Beta"},
         {"00-00#TOWN_A (2:2401/0)H", "00-00#TOWN_A (2:2401/1)", "00-00#TOWN_B (2:2402/0)H",
          "00-00#TOWN_B (2:2402/3)", "00-00#TOWN_G (2:2501/0)H"}},
        {"a nodelist that ends inside the region flushes its last net",
         {"Zone,2,Z", "Host,2401,Alpha,Town_A,S,00-00-1,9600", ",2,N,Town_A,S,00-00-2,9600",
          ",1,N,Town_A,S,00-00-3,9600"},
         {"Net 2:2401  Alpha"},
         {"00-00#TOWN_A (2:2401/0)H", "00-00#TOWN_A (2:2401/1)", "00-00#TOWN_A (2:2401/2)"}},
    };
    return cases;
}

class RegionScanCases : public RegionScanTest, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(RegionScanCases, ConsoleAndRunFile) {
    const ScanCase& c = GetParam();
    openList(c.nodelist);
    scanRegion();
    EXPECT_EQ(fileStatus, 0);
    // An empty run shows that the last net was flushed at the end of the list, where no further
    // host triggers it.
    EXPECT_EQ(sortedRun.count, 0);
    EXPECT_FALSE(hostPending);
    EXPECT_FALSE(hubPending);
    finish();
    EXPECT_EQ(visible(consoleBytes()), visible(crlfLines(c.console)));
    EXPECT_EQ(visible(runBytes()), visible(crlfLines(c.run)));
}

// GoogleTest does not accept blanks or punctuation in the names of parameterized tests, so blanks
// become underscores and other signs are dropped: "two-digit net" becomes twodigit_net. The case
// names must still differ after that, since duplicates are refused.
std::string caseName(const ::testing::TestParamInfo<ScanCase>& info) {
    std::string name;
    for (const char* p = info.param.name; *p != '\0'; ++p) {
        if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9')) name += *p;
        else if (*p == ' ') name += '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Nodelists, RegionScanCases, ::testing::ValuesIn(scanCases()), caseName);

TEST_F(RegionScanTest, StopsAtTheRegionLineAfterRegion24) {
    openList({"Zone,2,Z", "Region,24,R", ",7,Lone,Town_L,S,00-00-2,9600", "Host,2401,Alpha,Town_A,S,00-00-3,9600",
              "Region,25,Region_Two_Five,Place_S", "Host,2501,Gamma,Town_G,S,00-00-9,9600"});
    scanRegion();
    // The region line ends the whole scan through this flag, unlike a host outside 24, after which
    // the search goes on.
    EXPECT_FALSE(keepScanning);
    EXPECT_EQ(currentNet.view(), "25");
    // Only the keyword has been capitalised; the rest of the line keeps its case.
    EXPECT_EQ(currentLine.view(), "REGION,25,Region_Two_Five,Place_S");
    EXPECT_FALSE(atEnd(listFile)) << "the line after the REGION line must stay unread";
}

TEST_F(RegionScanTest, FailedWriteInTheRegionStopsBothLoops) {
    // runFile closed: the flush at the second host latches the failure.
    close(runFile);
    openList({"Zone,2,Z", "Host,2401,Alpha,Town_A,S,00-00-1,9600", ",1,N,Town_A,S,00-00-2,9600",
              "Host,2402,Beta,Town_B,S,00-00-3,9600", ",2,N,Town_B,S,00-00-4,9600",
              "Host,2403,Gamma,Town_C,S,00-00-5,9600"});
    scanRegion();
    EXPECT_EQ(fileStatus, StatusNotOpenForWriting);
    EXPECT_EQ(currentLine.view(), "HOST,2402,Beta,Town_B,S,00-00-3,9600");
    // The failed flush still empties the run, and the line of the second host is not added
    // afterwards.
    EXPECT_EQ(sortedRun.count, 0);
    // Taken before atEnd is asked, so that the answer is about the position in the list and not
    // about a pending failure.
    takeStatus();
    EXPECT_FALSE(atEnd(listFile)) << "the lines after the failure must stay unread";
}

TEST_F(RegionScanTest, FailedWriteBeforeTheSearchResumesStopsIt) {
    // The flush at the host outside 24 fails; the search loop must not go on.
    close(runFile);
    openList({"Zone,2,Z", "Host,2401,Alpha,Town_A,S,00-00-1,9600", "Host,2501,Gamma,Town_G,S,00-00-3,9600",
              "Host,2402,Beta,Town_B,S,00-00-5,9600"});
    scanRegion();
    EXPECT_EQ(fileStatus, StatusNotOpenForWriting);
    // A search that went on would have read the next line and left HOST,2402 here.
    EXPECT_EQ(currentLine.view(), "HOST,2501,Gamma,Town_G,S,00-00-3,9600");
    takeStatus();
    EXPECT_FALSE(atEnd(listFile));
}

TEST_F(RegionScanTest, LatchedStatusBeforeTheScanReadsNothing) {
    openList({"Zone,2,Z", "Host,2401,Alpha,Town_A,S,00-00-1,9600"});
    assign(currentLine, "untouched");
    // Set only after openList, so that the scan itself is the first to meet the latched status.
    fileStatus = ErrorShortWrite;
    scanRegion();
    EXPECT_EQ(currentLine.view(), "untouched");
    takeStatus();
    finish();
    EXPECT_EQ(visible(runBytes()), "");
}

}  // namespace
