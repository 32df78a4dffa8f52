// The one latched failure status of all file operations of the process, the
// console included, and what the driver needs to name the failed file.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "text/short_text.h"

namespace nl2veldran {

// Which way the failing operation went: opening for reading and reading count
// as Read; creating, writing, closing an output and erasing count as Write.
enum class FailureSide { Read, Write };

// 0, or the code of the latest failure since the last takeStatus. Set by every
// failing file operation; a success never clears it. While it is set, every
// read and write of every LineFile does nothing.
extern std::int16_t fileStatus;

// The bound name and side of the first failure since the last takeStatus;
// later ones are mostly its consequences. Meaningful only while fileStatus is set.
struct LatchedFailure {
    ShortText<79> name;
    FailureSide side = FailureSide::Read;
};
extern LatchedFailure latchedFailure;

// Stores a failure of the file bound to `name`.
void latchFailure(TextView name, int code, FailureSide side);

// Returns fileStatus and clears it.
std::int16_t takeStatus();

// True while the keyboard interrupt ends the run: once it is pressed, every
// file operation latches ErrorInterrupted instead of going on, so the run stops
// where it is and the driver ends it. Set by startFiles; cleared by the
// merge phase once VELDRAN.INP is complete, since a run that far is done.
extern bool interruptEndsRun;

// Gives the files layer's run state the value it has when the process
// starts: no failure latched, the interrupt ending the run, the console
// closed. Called by startRun only.
void startFiles();

// True once the keyboard interrupt was pressed while it ends the run.
inline bool runInterrupted() { return interruptEndsRun && interruptRequested(); }

}  // namespace nl2veldran
