// The key by which map lines are ordered: "2:", the net without the first digit
// of a four-digit net, "/", and the node number padded to four digits. The
// point number never enters it, so a node and its points share one key.
#pragma once

#include "text/short_text.h"

namespace nl2veldran {

Text addressKeyOf(const Text& line);

}  // namespace nl2veldran
