// The console: standard output as a LineFile, open for the whole process.
#pragma once

#include "files/line_file.h"

namespace nl2veldran {

// Standard output, open for writing from openConsole until closeConsole.
extern LineFile console;

// The texts that begin a console line naming a file that failed.
inline constexpr const char* ReadFailure = "Lesefehler:";
inline constexpr const char* WriteFailure = "Schreibfehler:";

// Prepares the process, opens the console on standard output and lets the
// keyboard interrupt end the run.
void openConsole();

// Writes `prefix` and `name` whole, however long, and a line end.
void writeFailureLine(TextView prefix, TextView name);

// Hands the console's buffered bytes to standard output, even after the
// keyboard interrupt, and closes it; a failure is latched. Does nothing when
// it is closed already.
void closeConsole();

}  // namespace nl2veldran
