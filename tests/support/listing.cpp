#include "support/listing.h"

#include <filesystem>

#include "support/run_binary.h"

namespace fs = std::filesystem;

Listing listingOf(const TempDir& dir) {
    Listing listing;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir.path())) {
        const std::string name = entry.path().lexically_relative(dir.path()).string();
        if (entry.is_symlink()) {
            listing[name] = "-> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            listing[name] = "<dir>";
        } else if (entry.is_fifo()) {
            listing[name] = "<fifo>";
        } else {
            listing[name] = "= " + readFile(entry.path().string()).value_or("<unreadable>");
        }
    }
    return listing;
}

std::string shown(const Listing& listing) {
    std::string text;
    for (const auto& [name, what] : listing) text += name + " " + visible(what) + "\n";
    return text;
}

int copyExamplesTo(const TempDir& dir) {
    int copied = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(examplesDirectory())) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || name.front() == '.') continue;
        fs::copy_file(entry.path(), dir / name);
        ++copied;
    }
    return copied;
}

std::string expectedFile(const std::string& name) {
    const fs::path path = fs::path(NL2VELDRAN_EXPECTED) / name;
    return readFile(path.string()).value_or("<missing " + path.string() + ">");
}
