// One node entry of the nodelist becomes one map line: dial prefix, location in
// capitals, address in zone 2, and the marks H for a host and B for a hub.
#pragma once

#include "text/short_text.h"

namespace nl2veldran {

// Builds the map line of `line` in net currentNet, honouring and clearing
// hostPending and hubPending, and inserts it into the sorted run.
void makeNodeLine(TextView line);

}  // namespace nl2veldran
