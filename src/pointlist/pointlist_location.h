// Finding the region's point list: points24 with the nodelist's extension, or
// the issue a week earlier, or a week later.
#pragma once

#include "text/short_text.h"

namespace nl2veldran {

// The day number of an issue as three character codes, counted in 8-bit
// arithmetic so that any extension gives a name to try.
struct DayPart {
    unsigned char hundreds;
    unsigned char tens;
    unsigned char units;
};

// The name of the same week's point list: the capitalised nodelist name with
// "points24" in place of "NODELIST", keeping the '.' and up to three characters after it.
Text firstPointlistName(const Text& nodelist);

// Seven days earlier; below 000 the count wraps to 36x.
DayPart earlierIssue(DayPart day);

// Seven days later; above 999 the count wraps to 00x.
DayPart laterIssue(DayPart day);

// Opens listFile, in the nodelist's directory, on the first of the three names
// that opens, writing a "Lesefehler:" line for each that does not; a name
// longer than a line file keeps does not open. False after three failures;
// nothing is then open.
bool locatePointlist();

}  // namespace nl2veldran
