// The point list's scan: follows the boss lines of the list that
// locatePointlist opened, and writes every point to VELDRAN.II2, one net at a time.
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

// classifyPointListLine for a line that does not begin with ','.
PointListLine classifyByFirstField(TextView line);

// Classifies `line`. The keyword test comes first: a "Hold,3,..." point begins
// with 'H' but is no boss. The entry looks into `line`. Most lines are plain
// points, known by their first byte; the first field of the others is
// compared in place, letter by letter.
inline PointListLine classifyPointListLine(TextView line) {
    if (line.length > 0 && line.data[0] == ',') return PointListLine{PointListLineKind::Point, line};
    return classifyByFirstField(line);
}

// classifyPointListLine step by step, on capitalised copies of the fields:
// its reference.
PointListLine plainClassifyPointListLine(TextView line);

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

// bossAddressOf with net and node looked at in the line, for every line that
// has two commas; for a line with one, known is false and only bossAddressOf
// gives them.
struct BossView {
    TextView net;
    TextView node;
    bool known = true;
};
BossView bossAddressViewOf(TextView line);

// Takes a "Boss" line apart. Its address is the second field (up to the next
// comma or the end of the line) with every blank dropped, in the form
// [zone:]net/node[.point][@domain]: the net stands between the ':' (or the
// start) and the '/', the node between the '/' and the first '.' or '@' (or
// the end). Not of the region when the address has no '/' or the zone, when
// given, is not the decimal number 2 ("2", "02").
BossAddress bossFormatAddressOf(TextView line);

// Converts every point of listFile (the point list) into runFile (VELDRAN.II2),
// net by net, and prints the nets met on one console line, which it ends.
// Reading ends at the end of the list or as soon as fileStatus is set. Starts
// from startPointPhase(); both files stay open.
void scanPointlist();

}  // namespace nl2veldran
