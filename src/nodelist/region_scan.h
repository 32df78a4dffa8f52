// The node phase: walks the nodelist to the nets of zone 2, region 24, prints a
// line for each net, hands every node line of them on, and stops reading at
// the REGION line that follows.
#pragma once

namespace nl2veldran {

// Reads listFile (the nodelist) and fills runFile (VELDRAN.II1) net by net.
// Returns at the end of the region, the end of the file or a latched failure,
// with the sorted run flushed: true when it met a host of the region.
bool scanRegion();

}  // namespace nl2veldran
