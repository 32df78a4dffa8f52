// Temporary directories and whole-file helpers for the tests.
#pragma once

#include <optional>
#include <string>
#include <vector>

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

void writeFile(const std::string& path, const std::string& bytes);

// The file's bytes, or nothing when it cannot be read.
std::optional<std::string> readFile(const std::string& path);

bool exists(const std::string& path);

// Sets the modification time of what `path` finally refers to, in seconds and
// nanoseconds since the epoch; throws when it cannot.
void setModifiedTime(const std::string& path, long long seconds, long nanoseconds = 0);

// The bytes with CR, LF, Ctrl-Z and other control bytes spelled out, so a
// failing comparison shows where line ends differ.
std::string visible(const std::string& bytes);

// Joins lines, each ended by CR LF.
std::string crlfLines(const std::vector<std::string>& lines);
