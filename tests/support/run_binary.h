// Runs the built nl2veldran in a directory and captures what it prints.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "support/test_files.h"

struct RunResult {
    int exitCode = -1;   // -1 when the process did not exit normally
    std::string output;  // everything written to standard output
};

// True when the end-to-end tests run the Windows build under wine:
// NL2VELDRAN_WINDOWS_EXE names the .exe and NL2VELDRAN_WINE the wine program
// (scripts/test-windows.sh sets both). Faults that only POSIX can make are
// skipped then.
bool underWine();

// The program and arguments that start the converter with `args`: the native
// binary, or wine with the .exe.
std::vector<std::string> converterCommand(const std::vector<std::string>& args);

// Replaces the calling process by the converter with `args`; returns only
// when it cannot be started.
void execConverter(const std::vector<std::string>& args);

// Runs the converter with `args` in `directory` and waits for it.
RunResult runConverterIn(const std::string& directory, const std::vector<std::string>& args = {});

// A converter started in the background, for tests that interrupt it.
struct RunningConverter {
    pid_t pid = -1;
    int outputPipe = -1;
};
// `inChild`, when given, runs in the child just before the converter is
// started, to change what it inherits (signal dispositions, the user).
RunningConverter startConverterIn(const std::string& directory, const std::vector<std::string>& args = {},
                                  const std::function<void()>& inChild = {});

// Starts the converter in `directory` as the user `uid` and group `gid`, which
// only root may do: from a copy of it that any user may execute, since the
// build tree may lie where only its owner may go (root's home, mode 0700).
// POSIX builds only.
RunningConverter startConverterAs(uid_t uid, gid_t gid, const std::string& directory,
                                  const std::vector<std::string>& args = {});

// Reads the rest of the output and waits for the process to end.
RunResult finishConverter(RunningConverter& running);

// The path of the bundled examples directory.
std::string examplesDirectory();

// Copies every visible file of the bundled examples, or of one of their
// subdirectories (each a pair of lists of its own), into `dir`, as `make demo`
// does, and says how many.
int copyExamplesTo(const TempDir& dir, const std::string& subdirectory = "");

// A file of tests/e2e/expected/, or a note that it is missing.
std::string expectedFile(const std::string& name);
