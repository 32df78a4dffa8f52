#include "nodelist/nodelist_discovery.h"

#include <algorithm>
#include <map>

#include "files/directory_search.h"
#include "files/line_file.h"
#include "platform/platform.h"
#include "state/run_state.h"

namespace nl2veldran {

namespace {

// A matching entry; its name is the path it was found by, the word's
// directory part and the plain name, so that lists found through two words
// still come in one reproducible order.
struct Candidate {
    DirectoryEntry entry;
    std::size_t directoryLength;

    std::string_view directory() const { return std::string_view(entry.name).substr(0, directoryLength); }
    std::string_view plainName() const { return std::string_view(entry.name).substr(directoryLength); }
};

bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }

// What follows the first '.'; empty when there is none.
std::string_view extensionOf(std::string_view name) {
    std::size_t dot = name.find('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

// The length of the word's directory part, its last separator included.
std::size_t directoryPartLength(std::string_view word) {
    auto nameStart = std::find_if(word.rbegin(), word.rend(), endsDirectoryPart).base();
    return static_cast<std::size_t>(nameStart - word.begin());
}

// True when `a` was written later than `b`; a time that cannot be read is older than any.
bool newerThan(const DirectoryEntry& a, const DirectoryEntry& b) {
    return a.timeKnown && (!b.timeKnown || a.modified > b.modified);
}

const Candidate* newestOf(const std::vector<Candidate>& candidates) {
    auto newest = std::min_element(candidates.begin(), candidates.end(),
                                   [](const Candidate& a, const Candidate& b) { return newestFirst(a.entry, b.entry); });
    return newest == candidates.end() ? nullptr : &*newest;
}

// The packed list holds a later week than the chosen one unless an unpacker
// already gave this week's list its place: the same last two digits. Its time
// then says nothing, since an unpacker gives the list the time stored in the
// archive.
bool holdsLaterWeek(const Candidate& packed, const Candidate& chosen) {
    if (!newerThan(packed.entry, chosen.entry)) return false;
    std::string_view chosenDigits = extensionOf(chosen.plainName());
    if (chosenDigits.size() > 2) chosenDigits.remove_prefix(chosenDigits.size() - 2);
    return extensionOf(packed.plainName()).substr(1) != chosenDigits;
}

}  // namespace

std::vector<std::string> commandWordsOf(int argc, char** argv) {
    std::vector<std::string> words;
    std::string word;
    for (int i = 1; i < argc; ++i) {
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(argv[i]); *p != 0; ++p) {
            if (*p > 32) {
                word.push_back(static_cast<char>(*p));
            } else if (!word.empty()) {
                words.push_back(std::move(word));
                word.clear();
            }
        }
        // The blank that joins two arguments ends a word, like any byte up to 32.
        if (!word.empty()) {
            words.push_back(std::move(word));
            word.clear();
        }
    }
    return words;
}

bool mayNameAList(std::string_view name) {
    if (name.size() > static_cast<std::size_t>(FileNameCapacity)) return false;
    std::size_t dot = name.find('.');
    return dot == std::string_view::npos || name.find('.', dot + 1) == std::string_view::npos;
}

bool hasNumericExtension(TextView name) {
    int dot = find(".", name);
    if (dot == 0) return false;
    return toInteger(slice(name, dot + 1, 3)).errorPosition == 0;
}

bool hasPackedExtension(std::string_view name) {
    std::string_view extension = extensionOf(name);
    if (extension.size() != 3) return false;
    unsigned char letter = upcase(static_cast<unsigned char>(extension[0]));
    return letter >= 'A' && letter <= 'Z' && isDigit(extension[1]) && isDigit(extension[2]);
}

DiscoveryOutcome findNodelist(const std::vector<std::string>& words) {
    DiscoveryOutcome outcome;
    // Words that the shell expanded name one directory many times.
    std::map<std::string, DirectoryListing, std::less<>> listings;
    std::vector<Candidate> lists;
    std::vector<Candidate> packed;
    for (const std::string& word : words) {
        std::size_t directoryLength = directoryPartLength(word);
        std::string directory = word.substr(0, directoryLength);
        auto [listed, fresh] = listings.try_emplace(directory);
        if (fresh) listed->second = listDirectory(directory.empty() ? "." : directory);
        const DirectoryListing& listing = listed->second;
        if (listing.error != 0 && listing.error != ErrorNoSuchFile) {
            outcome.result = Discovery::SearchFailed;
            outcome.failedWord = word;
            return outcome;
        }
        std::string_view pattern = std::string_view(word).substr(directoryLength);
        for (const DirectoryEntry& entry : listing.entries) {
            if (!mayNameAList(entry.name) || !matchesWildcard(pattern, entry.name)) continue;
            bool numeric = hasNumericExtension(TextView(entry.name));
            if (!numeric && !hasPackedExtension(entry.name)) continue;
            Candidate candidate{entry, directoryLength};
            candidate.entry.name = directory + entry.name;
            (numeric ? lists : packed).push_back(std::move(candidate));
        }
    }
    const Candidate* chosen = newestOf(lists);
    const Candidate* newestPacked = newestOf(packed);
    if (newestPacked != nullptr && (chosen == nullptr || holdsLaterWeek(*newestPacked, *chosen))) {
        outcome.result = Discovery::StillPacked;
        outcome.packedName = std::string(newestPacked->plainName());
        return outcome;
    }
    if (chosen == nullptr) return outcome;
    assign(nodelistName, TextView(chosen->plainName()));
    nodelistDirectory = std::string(chosen->directory());
    outcome.result = Discovery::Chosen;
    return outcome;
}

}  // namespace nl2veldran
