// The point phase: reads the point list that locatePointlist opened, follows its
// boss lines, and writes every point to VELDRAN.II2, one net at a time.
#pragma once

#include "text/short_text.h"

namespace nl2veldran {

// What a line of the point list is to the scan. Lists of both formats are read:
// the old one with boss lines that begin with 'H' ("Host,24000,240/1,..."), and
// today's with "Boss,2:240/1" and points that may carry a keyword
// ("Pvt,1,...").
enum class PointListLineKind {
    Point,   // ',' or Pvt, Hold, Down, Point (any case) directly followed by ','
    Boss,    // first field "Boss", blanks around it dropped, any case
    HBoss,   // first character 'H', when the line is not a keyword point
    Other,   // comments, empty lines, everything else: skipped
};

struct PointListLine {
    PointListLineKind kind;
    // For a point: the line from the ',' that ends its keyword (or begins it),
    // so that "Pvt,1,..." is built as ",1,...". Empty for other kinds.
    TextView entry;
};

// Classifies `line`. The keyword test comes first: a "Hold,3,..." point begins
// with 'H' but is no boss. The entry looks into `line`.
PointListLine classifyPointListLine(TextView line);

// The net text and the boss node of a boss line, uncut; the scan keeps four
// characters of each. ofRegion is false for a boss outside the region, whose
// points are skipped.
struct BossAddress {
    Text net;
    Text node;
    bool ofRegion = true;
};

// Takes an 'H' boss line ("H...,...,net/node,...") apart: the net text and the
// boss node found in the ten characters after its second comma. A line with
// only one comma is looked at from its start, that comma turned into '*'. A
// line without a comma, or without '/' in those ten characters, gives two empty
// texts. Always of the region.
BossAddress bossAddressOf(TextView line);

// Takes a "Boss" line apart. Its address is the second field (up to the next
// comma or the end of the line) with every blank dropped, in the form
// [zone:]net/node[.point][@domain]: the net stands between the ':' (or the
// start) and the '/', the node between the '/' and the first '.' or '@' (or
// the end). Not of the region when the address has no '/' or the zone, when
// given, is not the decimal number 2 ("2", "02").
BossAddress bossFormatAddressOf(TextView line);

// Creates VELDRAN.II2 in runFile, converts every point of listFile into it and
// closes both. Prints the nets met on one console line. Reading ends at the end
// of the list or as soon as fileStatus is set. Starts from startPointPhase().
void scanPointlist();

}  // namespace nl2veldran
