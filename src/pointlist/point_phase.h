// The point phase from its first file to its last: the point list located
// and opened, VELDRAN.II2 created, the phase announced, the region's points
// converted into VELDRAN.II2, both closed.
#pragma once

#include "state/phase_outcome.h"

namespace nl2veldran {

// Opens the point list in listFile (locatePointlist): NoPointlist when none
// of its names opened. Otherwise creates VELDRAN.II2 anew in runFile,
// announces the list and the phase, runs scanPointlist and closes both:
// FileFailed for a failure latched on the way, else Done.
PhaseOutcome runPointPhase();

}  // namespace nl2veldran
