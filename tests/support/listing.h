// What a test directory holds after a run, for exact comparisons of every file.
#pragma once

#include <map>
#include <string>

#include "support/test_files.h"

// By relative name: a file's bytes after "= ", or "<dir>", "<fifo>", or
// "-> target" for a symbolic link.
using Listing = std::map<std::string, std::string>;

Listing listingOf(const TempDir& dir);

// One line per entry with its bytes spelled out, for readable failures.
std::string shown(const Listing& listing);
