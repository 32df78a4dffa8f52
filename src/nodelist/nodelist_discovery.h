// Choosing the nodelist: each word of the command line names a list or is a
// wildcard pattern for lists, and of all their matches the newest whose
// extension reads as a number wins, unless a newer week is still packed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/short_text.h"

namespace nl2veldran {

// The words of the command line: the arguments joined by one blank, split
// into the runs of bytes above code 32. Empty when there is none.
std::vector<std::string> commandWordsOf(int argc, char** argv);

// True for a plain name that a list may have: no longer than a line file
// keeps, and without a second '.', which marks a copy in another form
// (NODELIST.358.gz, nodelist.358.bak).
bool mayNameAList(std::string_view name);

// True when `name` has a '.' and the (at most three) characters after its
// first '.' read as an integer.
bool hasNumericExtension(TextView name);

// True when the extension is a letter and two digits, in either case
// (NODELIST.Z58, nodelist.a58): a week's list still in its archive.
bool hasPackedExtension(std::string_view name);

enum class Discovery {
    Chosen,        // nodelistName and nodelistDirectory name the list to convert
    NoneFound,     // no list matched, packed or not
    StillPacked,   // the newest packed list holds a later week than any list to convert
    SearchFailed,  // a directory could not be read to its end
};

struct DiscoveryOutcome {
    Discovery result = Discovery::NoneFound;
    std::string packedName;  // StillPacked: that list's plain name
    std::string failedWord;  // SearchFailed: the word, as given, whose directory failed
};

// Lists every directory the words name, once each, and chooses among the
// entries whose plain names match a word's pattern and may name a list:
// newest first (newestFirst), the first with a numeric extension. When the
// newest packed match is newer than that one and its two digits differ from
// the last two of the chosen extension, or when only packed lists match,
// the week is still packed. Sets nodelistName and nodelistDirectory for
// Chosen only.
DiscoveryOutcome findNodelist(const std::vector<std::string>& words);

}  // namespace nl2veldran
