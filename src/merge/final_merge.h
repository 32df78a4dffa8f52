// The last phase: VELDRAN.II1 (node lines) and VELDRAN.II2 (point lines) are
// merged by address key into VELDRAN.INP, a node's line before its points.
#pragma once

#include "files/file_status.h"

namespace nl2veldran {

// How the merge ended. When it is not complete, `failure` names the file to
// report and the way it failed: VELDRAN.INP for anything that went wrong with
// the new output, VELDRAN.II1 or VELDRAN.II2 for a working file that could
// not be read. The failure stays latched in fileStatus for the caller.
struct MergeOutcome {
    bool complete = false;
    LatchedFailure failure;
};

// How the merge takes the working files' lines: a run of them from the
// buffer at a time, or one by one, the plain way the runs must equal.
enum class MergeSteps { Runs, LineByLine };

// Opens both working files, never through a link, then writes their lines
// merged into VELDRAN.INP and closes all three. A VELDRAN.INP that is missing
// or a plain file of its own is replaced whole: the lines go to VELDRAN.TMP,
// which is given the old file's permissions and extended attributes, forced
// to the disk and renamed over it; the merge is complete only when VELDRAN.INP
// is then that very file. Any other VELDRAN.INP (a link, a file with other
// names, a device, a pipe, one the directory does not let us replace, one
// whose attributes cannot all be carried over) is written in place. On a
// failure an existing VELDRAN.INP on the first path is left as it was, the
// VELDRAN.TMP this merge created is removed, and both working files stay.
// Reading ends as soon as fileStatus is set, so a failure never makes it spin.
MergeOutcome mergeIntermediates(MergeSteps steps = MergeSteps::Runs);

// Erases VELDRAN.II1 and VELDRAN.II2; done only once the merge is known complete.
void eraseIntermediates();

}  // namespace nl2veldran
