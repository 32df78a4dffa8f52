// The node phase from its first file to its last: the nodelist and
// VELDRAN.II1 opened, the phase announced, the region's nets converted into
// VELDRAN.II1, both closed.
#pragma once

#include "state/phase_outcome.h"

namespace nl2veldran {

// Opens the nodelist (nodelistName, in nodelistDirectory) in listFile and
// creates VELDRAN.II1 anew in runFile, both whatever the other gave. When
// either failed, ends FileFailed at once, naming the nodelist if it did not
// open, else VELDRAN.II1; both are left as they are. Otherwise announces the
// phase, runs scanRegion and closes both: FileFailed for a failure latched on
// the way, NoNet when the list held no host of the region, else Done.
PhaseOutcome runNodePhase();

}  // namespace nl2veldran
