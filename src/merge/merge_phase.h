// The merge from its first file to its last: announced, the working files
// merged into VELDRAN.INP and, once it is complete, erased.
#pragma once

#include "state/phase_outcome.h"

namespace nl2veldran {

// Announces the merge and runs mergeIntermediates, which opens and closes
// the three files: FileFailed, naming the file, when it is not complete.
// Otherwise the keyboard interrupt no longer ends the run, both working
// files are erased, and a failure to erase them is dropped: Done.
PhaseOutcome runMergePhase();

}  // namespace nl2veldran
