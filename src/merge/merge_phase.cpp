#include "merge/merge_phase.h"

#include "files/console.h"
#include "merge/final_merge.h"

namespace nl2veldran {

PhaseOutcome runMergePhase() {
    writeText(console, "Nun vermische ich sie noch ein wenig ;-)  \r\n", 0);
    endLine(console);
    MergeOutcome merged = mergeIntermediates();
    if (!merged.complete) return PhaseOutcome{PhaseEnd::FileFailed, merged.failure};
    // VELDRAN.INP is in place: the run is done, and a Ctrl-C from now on
    // changes nothing of its end.
    interruptEndsRun = false;
    eraseIntermediates();
    // VELDRAN.INP is complete; a working file that will not go is no loss.
    takeStatus();
    return PhaseOutcome{};
}

}  // namespace nl2veldran
