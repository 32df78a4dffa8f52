#include "files/console.h"

namespace nl2veldran {

LineFile console;

void openConsole() {
    // A harness that runs the converter again in one process starts here too.
    interruptEndsRun = true;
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
    if (console.state != FileState::Closed) close(console);
}

}  // namespace nl2veldran
