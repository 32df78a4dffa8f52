// One point entry of the point list becomes one map line: dial prefix, location
// in capitals, the address net/boss.point in zone 2, and the mark P.
#pragma once

#include "text/short_text.h"

// The dial prefix of a point's phone field; its rule differs from the node
// rule in the checks on numbers that begin with 49 and in dropping a leading 0
// of the area code.
Text pointDialPrefix(Text phone);

// Builds the map line of `line` for the boss currentNet/bossNode and inserts it
// into the sorted run.
void makePointLine(const Text& line);
