/*
 * Walks a directory tree, records what each entry is under its relative name, and can print such a
 * record as text.
 */
#include "support/listing.h"

#include <filesystem>


namespace fs = std::filesystem;

Listing listingOf(const TempDir& dir) {
    Listing listing;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir.path())) {
        const std::string name = entry.path().lexically_relative(dir.path()).string();
        // Links are tested first because is_directory follows them and would list a link to a
        // directory as "<dir>".
        if (entry.is_symlink()) {
            listing[name] = "-> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            listing[name] = "<dir>";
        } else if (entry.is_fifo()) {
            // Not read, since opening a FIFO without a writer can block.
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
