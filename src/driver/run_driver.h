// The run from start to exit: choose the nodelist, convert its region-24 nets,
// add the region's points, merge both into VELDRAN.INP, and end with the exit
// code. The driver alone chooses exit codes and writes the messages that end
// a run on a failure.
#pragma once

namespace nl2veldran {

enum ExitCode : int {
    ExitDone = 0,           // VELDRAN.INP written, or --help or --version answered
    ExitNoNodelist = 1,     // no entry matched with a numeric extension, nor a packed list
    // A file could not be opened, read or written, a directory not searched to
    // its end, the nodelist holds no net of the region or this week's list is
    // still packed; no new VELDRAN.INP.
    ExitFileFailed = 2,
    ExitOtherRun = 3,       // another run in this directory holds VELDRAN.LCK
    ExitInterrupted = 255,  // the keyboard interrupt
};

// Runs the converter on the command line and ends the process.
[[noreturn]] void runConverter(int argc, char** argv);

}  // namespace nl2veldran
