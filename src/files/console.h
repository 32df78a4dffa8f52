// The console: standard output as a LineFile, open for the whole process, and
// the end of the process, which hands the console's last bytes over first.
#pragma once

#include "files/line_file.h"

namespace nl2veldran {

// Standard output, open for writing from openConsole until endProcess.
extern LineFile console;

// The texts that begin a console line naming a file that failed.
inline constexpr const char* ReadFailure = "Lesefehler:";
inline constexpr const char* WriteFailure = "Schreibfehler:";

// Prepares the process and opens the console on standard output.
void openConsole();

// Writes `prefix` and `name` whole, however long, and a line end.
void writeFailureLine(TextView prefix, TextView name);

// Ends the process with InterruptExitCode when the keyboard interrupt was
// pressed; every file operation asks before it goes on.
void honourInterrupt();

// Hands the console's buffered bytes to standard output and ends the process.
// Other open files are not written out.
[[noreturn]] void endProcess(int exitCode);

}  // namespace nl2veldran
