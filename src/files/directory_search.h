// The directory services the converter needs: sorted listings, the case-blind
// name matching that lists published in capitals require, and wildcards.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nl2veldran {

// Every entry of `directory`, "." and ".." included, in ascending byte order of
// their names, so that a run is reproducible. Empty when it cannot be read.
std::vector<std::string> sortedEntries(const std::string& directory);

// Every entry of `directory`, "." and ".." included, newest first by the
// modification time of what each name finally refers to; an entry whose time
// cannot be read counts as oldest, and entries of equal time come in ascending
// byte order, so a run is reproducible for the same files and times. Empty
// when the directory cannot be read.
std::vector<std::string> newestFirstEntries(const std::string& directory);

// The first entry of the current directory, in byte order, whose name equals
// `name` apart from the case of a..z; empty when there is none.
std::string caseVariantOf(const std::string& name);

// True when both names are equal apart from the case of a..z.
bool equalIgnoringCase(std::string_view a, std::string_view b);

// '*' matches any run of bytes, '?' any one byte; letters match either case.
bool matchesWildcard(std::string_view pattern, std::string_view name);

}  // namespace nl2veldran
