#include "driver/nodelist_discovery.h"

#include <algorithm>
#include <string>

#include "files/directory_search.h"
#include "platform/platform.h"
#include "state/run_state.h"

namespace nl2veldran {

Text firstWordOf(int argc, char** argv) {
    Text word(TextView{});
    for (int i = 1; i < argc; ++i) {
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(argv[i]); *p != 0; ++p) {
            if (*p > 32) {
                word.append(*p);
            } else if (word.length() > 0) {
                return word;
            }
        }
        // The blank that joins two arguments ends a word, like any byte up to 32.
        if (word.length() > 0) return word;
    }
    return word;
}

bool hasNumericExtension(TextView name) {
    int dot = find(".", name);
    if (dot == 0) return false;
    return toInteger(slice(name, dot + 1, 3)).errorPosition == 0;
}

bool findNodelist() {
    std::string pattern(nodelistName.view());
    std::string directory = ".";
    // The search may look in another directory; the name it yields is plain.
    auto nameStart = std::find_if(pattern.rbegin(), pattern.rend(), endsDirectoryPart).base();
    if (nameStart != pattern.begin()) {
        directory = std::string(pattern.begin(), nameStart);
        pattern = std::string(nameStart, pattern.end());
    }
    for (const std::string& entry : newestFirstEntries(directory)) {
        if (matchesWildcard(pattern, entry) && hasNumericExtension(TextView(entry))) {
            assign(nodelistName, TextView(entry));
            return true;
        }
    }
    return false;
}

}  // namespace nl2veldran
