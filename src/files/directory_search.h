// The directory services the converter needs: listings in a reproducible
// order, the case-blind name matching that lists published in capitals
// require, and wildcards.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace nl2veldran {

// Every entry of `directory`, "." and ".." included, in ascending byte order of
// their names, so that a run is reproducible. Empty when it cannot be read to
// its end.
std::vector<std::string> sortedEntries(const std::string& directory);

// The order in which lists are chosen: newest first by the modification time
// of what each name finally refers to; an entry whose time cannot be read
// counts as oldest, and entries of equal time come in ascending byte order of
// their names, so a run is reproducible for the same files and times.
bool newestFirst(const DirectoryEntry& a, const DirectoryEntry& b);

// The first entry of `directory` ("" for the current one), in byte order,
// whose name equals `name` apart from the case of a..z; empty when there is
// none or the directory cannot be read to its end.
std::string caseVariantOf(const std::string& directory, const std::string& name);

// True when both names are equal apart from the case of a..z.
bool equalIgnoringCase(std::string_view a, std::string_view b);

// '*' matches any run of bytes, '?' any one byte; letters match either case.
bool matchesWildcard(std::string_view pattern, std::string_view name);

}  // namespace nl2veldran
