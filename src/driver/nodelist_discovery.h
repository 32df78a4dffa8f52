// Choosing the nodelist: the command line's first word names it or a wildcard
// pattern for it, and the newest match whose extension reads as a number wins.
#pragma once

#include "text/short_text.h"

namespace nl2veldran {

// The first word of the command line: the arguments joined by one blank, the
// first run of bytes above code 32, cut to 255. Empty when there is none.
Text firstWordOf(int argc, char** argv);

// True when `name` has a '.' and the (at most three) characters after its
// first '.' read as an integer.
bool hasNumericExtension(TextView name);

// Replaces the pattern in nodelistName with the plain name of the first entry,
// newest first (newestFirstEntries), that matches it and has a numeric
// extension: of last week's list and this week's, this week's. False, with
// nodelistName unchanged, when there is none.
bool findNodelist();

}  // namespace nl2veldran
