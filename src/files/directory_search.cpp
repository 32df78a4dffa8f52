#include "files/directory_search.h"

#include <algorithm>

#include "platform/platform.h"
#include "text/short_text.h"

namespace nl2veldran {

std::vector<std::string> sortedEntries(const std::string& directory) {
    std::vector<std::string> names;
    for (DirectoryEntry& entry : listDirectory(directory)) names.push_back(std::move(entry.name));
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> newestFirstEntries(const std::string& directory) {
    std::vector<DirectoryEntry> entries = listDirectory(directory);
    std::sort(entries.begin(), entries.end(), [](const DirectoryEntry& a, const DirectoryEntry& b) {
        if (a.timeKnown != b.timeKnown) return a.timeKnown;
        if (a.timeKnown && a.modified != b.modified) return a.modified > b.modified;
        return a.name < b.name;
    });
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (DirectoryEntry& entry : entries) names.push_back(std::move(entry.name));
    return names;
}

std::string caseVariantOf(const std::string& name) {
    for (const std::string& entry : sortedEntries(".")) {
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
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            resumeAt = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || upcase(static_cast<unsigned char>(pattern[p])) ==
                                             upcase(static_cast<unsigned char>(name[n])))) {
            ++p;
            ++n;
        } else if (starAt != std::string_view::npos) {
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace nl2veldran
