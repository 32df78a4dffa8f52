// The run from start to exit: choose the nodelist, convert its region-24 nets,
// add the region's points, merge both into VELDRAN.INP, and end with the exit
// code (0 done or stopped as designed, 1 no nodelist, 2 a file failed, 255 interrupted).
#pragma once

// Runs the converter on the command line and ends the process.
[[noreturn]] void runConverter(int argc, char** argv);
