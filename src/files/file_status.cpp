/*
 * Keeps one failure record for all files: operations latch into it, and the code stays set until
 * takeStatus collects it.
 */
#include "files/file_status.h"

#include <memory>

#include "files/console.h"

namespace nl2veldran {

std::int16_t fileStatus = 0;
LatchedFailure latchedFailure;
bool interruptEndsRun = true;

void latchFailure(TextView name, int code, FailureSide side) {
    // A later failure replaces the code but not the name and side.
    if (fileStatus == 0) {
        latchedFailure.name = ShortText<79>(name);
        latchedFailure.side = side;
    }
    fileStatus = static_cast<std::int16_t>(code);
}

void startFiles() {
    fileStatus = 0;
    std::destroy_at(&latchedFailure);
    std::construct_at(&latchedFailure);
    interruptEndsRun = true;
    std::destroy_at(&console);
    std::construct_at(&console);
}

std::int16_t takeStatus() {
    std::int16_t code = fileStatus;
    // latchedFailure keeps its old content until the next failure overwrites it.
    fileStatus = 0;
    return code;
}

}  // namespace nl2veldran
