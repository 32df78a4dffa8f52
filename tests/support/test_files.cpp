/*
 * Gives tests a temporary directory and a changed working directory that are undone when their
 * objects end, with helpers for file times and existence. A WorkingDirectory inside a TempDir
 * belongs after it in the same scope, so that the old directory is restored before the removal.
 */
#include "support/test_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

TempDir::TempDir() {
    char pattern[] = "/tmp/nl2veldran-test-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

WorkingDirectory::WorkingDirectory(const std::string& dir) {
    // Saved as an absolute path, so the way back does not depend on `dir`.
    previous_ = std::filesystem::current_path().string();
    std::filesystem::current_path(dir);
}

WorkingDirectory::~WorkingDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
}

void setModifiedTime(const std::string& path, long long seconds, long nanoseconds) {
    // Access time first, modification time second.
    const struct timespec times[2] = {{static_cast<time_t>(seconds), nanoseconds},
                                      {static_cast<time_t>(seconds), nanoseconds}};
    if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) throw std::runtime_error("cannot set the time of " + path);
}

bool exists(const std::string& path) {
    struct stat info;
    // lstat does not follow links, so a symbolic link whose target is gone still exists here.
    return lstat(path.c_str(), &info) == 0;
}
