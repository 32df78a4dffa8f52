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

// Copies every visible file of the bundled examples into `dir`, as `make demo`
// does, and says how many.
int copyExamplesTo(const TempDir& dir);

// A file of tests/e2e/expected/, or a note that it is missing.
std::string expectedFile(const std::string& name);
