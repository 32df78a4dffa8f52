/*
 * Runs the program's messages through the line-file layer, so they share its failure latch.
 */
#include "files/console.h"

namespace nl2veldran {

LineFile console;

void openConsole() {
    prepareProcess();
    bind(console, "");
    openWrite(console);
}

void writeFailureLine(TextView prefix, TextView name) {
    writeText(console, prefix, 0);
    writeText(console, name, 0);
    endLine(console);
}

void closeConsole() {
    // close would latch a failure on a closed file.
    if (console.state != FileState::Closed) close(console);
}

}  // namespace nl2veldran
