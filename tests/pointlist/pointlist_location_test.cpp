#include "pointlist/pointlist_location.h"

#include <gtest/gtest.h>

#include <string>

#include "files/console.h"
#include "platform/in_memory.h"
#include "state/run_state.h"
#include "support/bytes.h"

using namespace nl2veldran;

namespace {

std::string shown(DayPart day) {
    return std::string{static_cast<char>(day.hundreds), static_cast<char>(day.tens), static_cast<char>(day.units)};
}

DayPart dayOf(const std::string& digits) {
    return DayPart{static_cast<unsigned char>(digits[0]), static_cast<unsigned char>(digits[1]),
                   static_cast<unsigned char>(digits[2])};
}

struct IssueCase {
    std::string day;
    std::string earlier;
    std::string later;
};

TEST(DayPart, CountsAWeekBackAndForthWithBorrowAndCarry) {
    const IssueCase cases[] = {
        {"123", "116", "130"},
        {"360", "353", "367"},  // no year length: 367 is tried
        {"362", "355", "369"},
        {"093", "086", "100"},
        {"010", "003", "017"},
        {"007", "000", "014"},
        {"006", "369", "013"},  // below 000 the hundreds and tens become 3 and 6
        {"005", "368", "012"},
        {"003", "366", "010"},
        {"000", "363", "007"},
        {"998", "991", "005"},  // above 999 the hundreds and tens become 0 and 0
        {"995", "988", "002"},
        // Non-digits count by their codes, as in the name of NODELIST.5.
        {"4.5", "378", "4/2"},
        // Codes wrap modulo 256 and compare unsigned: 3 - 7 is 252, not below '0';
        // 250 + 7 is 1, not above '9'.
        {"12\x03", "12\xFC", "12\x0A"},
        {"12\xFA", "12\xF3", "12\x01"},
    };
    for (const IssueCase& c : cases) {
        EXPECT_EQ(visible(shown(earlierIssue(dayOf(c.day)))), visible(c.earlier)) << "earlier issue of " << visible(c.day);
        EXPECT_EQ(visible(shown(laterIssue(dayOf(c.day)))), visible(c.later)) << "later issue of " << visible(c.day);
    }
}

// locatePointlist writes to the console and opens in the working directory, so
// each case runs in a fresh directory in memory with the console going to a
// file there.
class PointlistLocationTest : public ::testing::Test {
protected:
    void SetUp() override {
        memory::reset();
        takeStatus();
        bind(console, "console.out");
        openWrite(console);
    }

    void TearDown() override {
        if (listFile.state != FileState::Closed) close(listFile);
        takeStatus();
    }

    std::string consoleOutput() {
        close(console);
        return memory::fileBytes("console.out").value_or("<unreadable>");
    }
};

struct NameCase {
    const char* nodelist;
    std::string first;
    std::string earlier;
    std::string later;
};

TEST_F(PointlistLocationTest, TriesThreeNamesBuiltFromTheNodelistName) {
    const NameCase cases[] = {
        {"NODELIST.123", "points24.123", "points24.116", "points24.130"},
        {"nodelist.123", "points24.123", "points24.116", "points24.130"},
        // No "NODELIST.": characters 8 to 11 of the name follow "points24".
        {"NET24.123", "points2423", "points2416", "points2430"},
        // A longer extension: three characters follow the '.'.
        {"NODELIST.1234", "points24.123", "points24.116", "points24.130"},
        // A short extension: the day part is "4.5".
        {"NODELIST.5", "points24.5", "points2378", "points24/2"},
        // What stands in front keeps its place, in capitals.
        {"old-nodelist.007", "OLD-points24.007", "OLD-points24.000", "OLD-points24.014"},
    };
    for (const NameCase& c : cases) {
        bind(console, "console.out");
        openWrite(console);
        assign(nodelistName, c.nodelist);
        EXPECT_FALSE(locatePointlist()) << c.nodelist;
        EXPECT_EQ(visible(consoleOutput()), visible(crlfLines({"", "", "Lesefehler:" + c.first, "Lesefehler:" + c.earlier,
                                                              "Lesefehler:" + c.later})))
            << c.nodelist;
        EXPECT_EQ(listFile.state, FileState::Closed) << c.nodelist;
        EXPECT_EQ(fileStatus, 0) << "the last attempt's query clears the status";
    }
}

TEST_F(PointlistLocationTest, SameWeekIsOpenedAtOnce) {
    memory::putFile("points24.123", "first line\r\n");
    memory::putFile("points24.116", "earlier\r\n");
    assign(nodelistName, "NODELIST.123");
    ASSERT_TRUE(locatePointlist());
    EXPECT_EQ(std::string(pointlistName.view()), "points24.123");
    ASSERT_EQ(listFile.state, FileState::Reading);
    Text line;
    readLine(listFile, line);
    EXPECT_EQ(line.view(), "first line");
    EXPECT_EQ(visible(consoleOutput()), visible("\r\n\r\n"));
}

// The point list's name keeps what stands in front of "NODELIST.", so a long
// nodelist name gives a long point list name; a line file would open the
// file named by its first 79 characters instead.
TEST_F(PointlistLocationTest, NameLongerThanALineFileKeepsIsAFailedTry) {
    const std::string front(75, 'X');
    memory::putFile(front + "poin", "decoy\r\n");
    assign(nodelistName, TextView(front + "NODELIST.123"));
    EXPECT_FALSE(locatePointlist());
    EXPECT_EQ(visible(consoleOutput()),
              visible(crlfLines({"", "", "Lesefehler:" + front + "points24.123", "Lesefehler:" + front + "points24.116",
                                 "Lesefehler:" + front + "points24.130"})));
    EXPECT_EQ(listFile.state, FileState::Closed);
}

// A failure latched before the first query, here by a file other than the
// point list, makes the first attempt count as failed although it opened.
TEST_F(PointlistLocationTest, EarlierFailureSpoilsTheFirstAttempt) {
    memory::putFile("points24.123", "same week\r\n");
    memory::putFile("points24.116", "earlier week\r\n");
    bind(runFile, "VELDRAN.II1");
    openRead(runFile);  // no such file: latches a failure
    ASSERT_NE(fileStatus, 0);
    assign(nodelistName, "NODELIST.123");
    ASSERT_TRUE(locatePointlist());
    EXPECT_EQ(std::string(pointlistName.view()), "points24.116");
    Text line;
    readLine(listFile, line);
    EXPECT_EQ(line.view(), "earlier week");
    // The two line ends were dropped while the failure was latched.
    EXPECT_EQ(visible(consoleOutput()), visible(crlfLines({"Lesefehler:points24.123"})));
}

}  // namespace
