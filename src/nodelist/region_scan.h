// The node phase: walks the nodelist to the nets of zone 2, region 24, prints a
// line for each net, hands every node line of them on, and stops reading at
// the REGION line that follows.
#pragma once

#include "text/short_text.h"

// The text between the second and third comma of a host line: the net's name.
// Empty when the line holds fewer than three commas.
Text netNameOf(const Text& line);

// Reads listFile (the nodelist) and fills runFile (VELDRAN.II1) net by net.
// Returns at the end of the region, the end of the file or a latched failure,
// with the sorted run flushed.
void scanRegion();
