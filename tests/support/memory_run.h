// The converter over the in-memory platform, for the unit tests and the
// run-level tests that need no real disk and so run on Windows too.
#pragma once

#include <string>
#include <vector>

struct MemoryRunResult {
    int exitCode = -1;
    std::string console;  // everything written to standard output
};

// Runs the converter with `args` over the in-memory files as they stand. The
// converter starts its own state afresh (startRun), as a new process would;
// the platform's files, faults and hooks are the test's to set.
MemoryRunResult runInMemory(const std::vector<std::string>& args = {});

// Ends a child that judged a run: exit code 0 when `problems` is empty, else
// 1 with them on standard error. The test expects ExitedWithCode(0) and "^$".
[[noreturn]] void endJudging(const std::string& problems);

// A file of the bundled examples, or of the expected outputs, or a note that it is missing.
std::string exampleFile(const std::string& name);
std::string expectedFile(const std::string& name);
