// Temporary directories and file times on the real disk, for the tests that
// need it; the byte helpers come along.
#pragma once

#include <string>

#include "support/bytes.h"

// A fresh directory under /tmp, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Makes `dir` the working directory for the lifetime of the object.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::string& dir);
    ~WorkingDirectory();
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    std::string previous_;
};

bool exists(const std::string& path);

// Sets the modification time of what `path` finally refers to, in seconds and
// nanoseconds since the epoch; throws when it cannot.
void setModifiedTime(const std::string& path, long long seconds, long nanoseconds = 0);
