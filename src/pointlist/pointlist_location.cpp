/*
 * Finds the point list that goes with the nodelist by trying up to three names: the nodelist's own
 * day number, then seven less, then seven more. Each later attempt rewrites the last three
 * characters of the shared pointlistName, so after a success it names the list open in listFile. A
 * failed name is reported before the next one takes its place.
 */
#include "pointlist/pointlist_location.h"

#include "files/console.h"
#include "state/run_state.h"

namespace nl2veldran {

namespace {

// A digit less 7 is at least 41, so it falls below '0' without wrapping past zero and the borrow
// test sees it.
unsigned char minus(unsigned char ch, int n) { return static_cast<unsigned char>(ch - n); }
unsigned char plus(unsigned char ch, int n) { return static_cast<unsigned char>(ch + n); }

// Every name tried holds "points24", so there are three characters to take.
DayPart lastThreeOf(const Text& name) {
    int n = name.length();
    return DayPart{charAt(name, n - 2), charAt(name, n - 1), charAt(name, n)};
}

void replaceDayPart(DayPart day) {
    setLength(pointlistName, pointlistName.length() - 3);
    pointlistName.append(day.hundreds);
    pointlistName.append(day.tens);
    pointlistName.append(day.units);
}

// True when the name in pointlistName opens in the nodelist's directory; the
// query also reports any failure latched since the one before.
bool tryPointlist() {
    openSlot(listFile, pointlistName, SlotMode::Read, nodelistDirectory);
    return takeStatus() == 0;
}

void reportFailedAttempt() { writeFailureLine(ReadFailure, pointlistName); }

}  // namespace

Text firstPointlistName(const Text& nodelist) {
    Text capitals = upcased(nodelist);
    int p = find("NODELIST.", capitals);
    // "NODELIST.103" gives "points24.103": the dot stands at p + 8, and the four characters from
    // there are the dot and the day.
    return join({slice(capitals, 1, p - 1), "points24", slice(capitals, p + 8, 4)});
}

DayPart earlierIssue(DayPart day) {
    day.units = minus(day.units, 7);
    // 103 becomes 096: the units borrow to '6', the tens to '9', and the hundreds drop to '0'.
    if (day.units < '0') {
        day.units = plus(day.units, 10);
        day.tens = minus(day.tens, 1);
    }
    if (day.tens < '0') {
        day.tens = plus(day.tens, 10);
        day.hundreds = minus(day.hundreds, 1);
    }
    if (day.hundreds < '0') {
        day.hundreds = '3';
        day.tens = '6';
    }
    return day;
}

DayPart laterIssue(DayPart day) {
    day.units = plus(day.units, 7);
    if (day.units > '9') {
        day.units = minus(day.units, 10);
        day.tens = plus(day.tens, 1);
    }
    if (day.tens > '9') {
        day.tens = minus(day.tens, 10);
        day.hundreds = plus(day.hundreds, 1);
    }
    if (day.hundreds > '9') {
        day.hundreds = '0';
        day.tens = '0';
    }
    return day;
}

bool locatePointlist() {
    pointlistName = firstPointlistName(nodelistName);
    endLine(console);
    endLine(console);
    if (tryPointlist()) return true;
    reportFailedAttempt();

    // Kept before the name changes, as both neighbours count from it: 103 is followed by 096 and
    // then 110, not by 103 again.
    DayPart sameWeek = lastThreeOf(pointlistName);
    replaceDayPart(earlierIssue(sameWeek));
    if (tryPointlist()) return true;
    reportFailedAttempt();

    replaceDayPart(laterIssue(sameWeek));
    if (tryPointlist()) return true;
    reportFailedAttempt();
    return false;
}

}  // namespace nl2veldran
