// The few directory services the converter needs: sorted listings, and the
// case-blind name matching that lists published in capitals require.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Every entry of `directory`, "." and ".." included, in ascending byte order of
// their names, so that a run is reproducible. Empty when it cannot be read.
std::vector<std::string> sortedEntries(const std::string& directory);

// True when both names are equal apart from the case of a..z.
bool equalIgnoringCase(std::string_view a, std::string_view b);

// '*' matches any run of bytes, '?' any one byte; letters match either case.
bool matchesWildcard(std::string_view pattern, std::string_view name);
