// One point entry of the point list becomes one map line: dial prefix, location
// in capitals, the address net/boss.point in zone 2, and the mark P.
#pragma once

#include "text/short_text.h"

namespace nl2veldran {

// Builds the map line of `line` for the boss currentNet/bossNode and inserts it
// into the sorted run.
void makePointLine(TextView line);

}  // namespace nl2veldran
