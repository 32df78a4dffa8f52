// Whole-file and byte-showing helpers that need no POSIX call, so the tests
// built for Windows have them too.
#pragma once

#include <optional>
#include <string>
#include <vector>

void writeFile(const std::string& path, const std::string& bytes);

// The file's bytes, or nothing when it cannot be read.
std::optional<std::string> readFile(const std::string& path);

// The bytes with CR, LF, Ctrl-Z and other control bytes spelled out, so a
// failing comparison shows where line ends differ.
std::string visible(const std::string& bytes);

// Joins lines, each ended by CR LF.
std::string crlfLines(const std::vector<std::string>& lines);
