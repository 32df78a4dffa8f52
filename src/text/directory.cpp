/*
 * Lists a directory through POSIX readdir and matches names byte by byte, folding case with
 * upcase; no state is kept between calls.
 */
#include "text/directory.h"

#include <dirent.h>

#include <algorithm>

#include "text/short_text.h"

std::vector<std::string> sortedEntries(const std::string& directory) {
    std::vector<std::string> names;
    DIR* handle = opendir(directory.c_str());
    if (handle == nullptr) return names;
    while (dirent* entry = readdir(handle)) names.emplace_back(entry->d_name);
    closedir(handle);
    // readdir promises no order; caseVariantOf takes the first match, so its choice rests on this
    // sort.
    std::sort(names.begin(), names.end());
    return names;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (upcase(static_cast<unsigned char>(a[i])) != upcase(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

bool matchesWildcard(std::string_view pattern, std::string_view name) {
    // Greedy match with one backtrack point for the last '*' seen.
    std::size_t p = 0, n = 0, starAt = std::string_view::npos, resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            // The star first matches nothing; resumeAt remembers where its run would grow.
            starAt = p++;
            resumeAt = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || upcase(static_cast<unsigned char>(pattern[p])) ==
                                             upcase(static_cast<unsigned char>(name[n])))) {
            ++p;
            ++n;
        } else if (starAt != std::string_view::npos) {
            // The star takes one more byte and the pattern restarts behind it: "*ab" on "aab"
            // fails at n=1, then matches from there.
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Leftover pattern may only be stars: "a*" matches "a", "a?" does not.
    return p == pattern.size();
}
