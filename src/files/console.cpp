#include "files/console.h"

#include "platform/platform.h"

namespace nl2veldran {

LineFile console;

namespace {

// Set once the process is on its way out, so an interrupt that cuts into the
// console's last write does not end it a second time.
bool processEnding = false;

}  // namespace

void openConsole() {
    // A harness that runs the converter again in one process starts here too.
    processEnding = false;
    prepareProcess();
    bind(console, "");
    openWrite(console);
}

void writeFailureLine(TextView prefix, TextView name) {
    writeText(console, prefix, 0);
    writeText(console, name, 0);
    endLine(console);
}

void honourInterrupt() {
    if (!processEnding && interruptRequested()) endProcess(InterruptExitCode);
}

void endProcess(int exitCode) {
    // The console's last block is written even when an interrupt cuts in.
    processEnding = true;
    if (console.state != FileState::Closed) close(console);
    exitProcess(exitCode);
}

}  // namespace nl2veldran
