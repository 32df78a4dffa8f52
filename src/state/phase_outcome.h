// How a phase of the run ended: what the driver needs to choose the run's
// next step, or its message and exit code.
#pragma once

#include "files/file_status.h"

namespace nl2veldran {

enum class PhaseEnd {
    Done,         // the phase's files are complete and closed: the run goes on
    FileFailed,   // a file failed; `failure` names it and the way it failed
    NoNet,        // the nodelist holds no net of the region
    NoPointlist,  // none of the point list's three names opened
};

struct PhaseOutcome {
    PhaseEnd end = PhaseEnd::Done;
    LatchedFailure failure;  // FileFailed only
};

// Done, or FileFailed with the failure latched since the last query.
inline PhaseOutcome outcomeOfStatus() {
    if (fileStatus == 0) return PhaseOutcome{};
    return PhaseOutcome{PhaseEnd::FileFailed, latchedFailure};
}

}  // namespace nl2veldran
