// The last phase: VELDRAN.II1 (node lines) and VELDRAN.II2 (point lines) are
// merged by address key into VELDRAN.INP, a node's line before its points.
#pragma once

namespace nl2veldran {

// Opens both working files, creates VELDRAN.INP, merges them into it and closes
// all three. When a working file does not open, or a failure is already
// latched, VELDRAN.INP is left as it was.
// Reading ends as soon as fileStatus is set, so a failure never makes it spin.
void mergeIntermediates();

// Erases VELDRAN.II1 and VELDRAN.II2; done only once the merge is known complete.
void eraseIntermediates();

}  // namespace nl2veldran
