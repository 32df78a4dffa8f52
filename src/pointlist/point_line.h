// One point entry of the point list becomes one map line: dial prefix, location
// in capitals, the address net/boss.point in zone 2, and the mark P.
#pragma once

#include "text/short_text.h"

namespace nl2veldran {

// Makes bossParts for the boss currentNet/bossNode. Called whenever either
// is set, before the boss's first point.
void makeBossParts();

// Builds the map line of `line` for the boss currentNet/bossNode, whose parts
// makeBossParts made, and inserts it into the sorted run.
void makePointLine(TextView line);

}  // namespace nl2veldran
