/*
 * Lists directories, orders their entries and compares names without regard to letter case.
 * caseVariantOf walks the sorted listing, so among several spellings of one name it gives the same
 * one on each run.
 */
#include "files/directory_search.h"

#include <algorithm>

#include "platform/platform.h"
#include "text/short_text.h"

namespace nl2veldran {

std::vector<std::string> sortedEntries(const std::string& directory) {
    DirectoryListing listing = listDirectory(directory);
    std::vector<std::string> names;
    if (listing.error != 0) return names;
    for (DirectoryEntry& entry : listing.entries) names.push_back(std::move(entry.name));
    std::sort(names.begin(), names.end());
    return names;
}

bool newestFirst(const DirectoryEntry& a, const DirectoryEntry& b) {
    // When just one time is known, that entry goes first; two unknown times fall through to the
    // names.
    if (a.timeKnown != b.timeKnown) return a.timeKnown;
    if (a.timeKnown && a.modified != b.modified) return a.modified > b.modified;
    return a.name < b.name;
}

std::string caseVariantOf(const std::string& directory, const std::string& name) {
    for (const std::string& entry : sortedEntries(directory.empty() ? "." : directory)) {
        if (equalIgnoringCase(entry, name)) return entry;
    }
    return std::string();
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
        // Tested before the literal comparison, or a '*' in the name would use up the pattern's
        // '*' as an ordinary byte.
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            resumeAt = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || upcase(static_cast<unsigned char>(pattern[p])) ==
                                             upcase(static_cast<unsigned char>(name[n])))) {
            ++p;
            ++n;
        } else if (starAt != std::string_view::npos) {
            // Lets the last '*' take one more byte and retries behind it. With "*.12" and
            // "a.1.12", '2' fails against the second '.', and the retries succeed once the '*'
            // holds "a.1".
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Pattern left over means the name was too short: "list.?" does not match "list.".
    return p == pattern.size();
}

}  // namespace nl2veldran
