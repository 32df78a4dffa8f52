// The moments around the rename over VELDRAN.INP, which only the in-memory
// platform can hit exactly: a file swapped in for VELDRAN.TMP just before, a
// Ctrl-C just after. Each run is a converter started afresh, in a child of its
// own, which judges what the run left and exits 0 when all is as it must be.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/in_memory.h"
#include "support/bytes.h"
#include "support/memory_run.h"

using namespace nl2veldran;

namespace {

const std::string RunCompleted = "\r\nDas war's\r\n";
const std::string OldOutput = "left from an earlier run\r\n";

struct Expected {
    int exitCode;
    std::string console;
    // Every file left, with its bytes.
    std::vector<std::pair<std::string, std::string>> files;
};

// Converts the bundled example over an old VELDRAN.INP with `arrange` in
// force, and ends the process: 0 when the run left what `expected` says, else
// 1 with the differences on standard error.
[[noreturn]] void runAndJudge(const std::function<void()>& arrange, const Expected& expected) {
    memory::reset();
    memory::putFile("NODELIST.358", exampleFile("NODELIST.358"));
    memory::putFile("points24.358", exampleFile("points24.358"));
    memory::putFile("VELDRAN.INP", OldOutput);
    arrange();
    MemoryRunResult run = runInMemory();
    std::string problems;
    if (run.exitCode != expected.exitCode) problems += "exit code " + std::to_string(run.exitCode) + "\n";
    if (run.console != expected.console) {
        problems += "console:\n" + visible(memory::standardOutputBytes()) + "\n";
    }
    std::vector<std::string> names;
    for (const auto& [name, bytes] : expected.files) {
        names.push_back(name);
        if (memory::fileBytes(name) != bytes) {
            problems += name + ": " + visible(memory::fileBytes(name).value_or("<missing>")) + "\n";
        }
    }
    if (memory::fileNames() != names) {
        problems += "files:";
        for (const std::string& name : memory::fileNames()) problems += " " + name;
        problems += "\n";
    }
    endJudging(problems);
}

// The lines of the example's VELDRAN.INP that are points (`points`) or nodes:
// what its working files hold, since its nets come in key order.
std::string exampleLines(bool points) {
    const std::string merged = expectedFile("example_VELDRAN.INP");
    std::string lines;
    for (std::size_t start = 0; start < merged.size();) {
        std::size_t end = merged.find("\r\n", start);
        if (end == std::string::npos) break;
        const std::string line = merged.substr(start, end - start);
        if ((line.size() >= 2 && line.compare(line.size() - 2, 2, ")P") == 0) == points) lines += line + "\r\n";
        start = end + 2;
    }
    return lines;
}

std::string untilTheMerge() {
    std::string console = expectedFile("example_console.txt");
    return console.substr(0, console.size() - RunCompleted.size());
}

// Another writer in the directory puts a file of its own under VELDRAN.TMP
// after the lines are written: the rename takes that file, so the run must
// not call VELDRAN.INP new, nor erase the working files the lines are in.
TEST(RunEnd, AFileSwappedInForTheTemporaryOneIsNoSuccess) {
    EXPECT_EXIT(runAndJudge(
                    [] {
                        memory::beforeReplace([] {
                            memory::putFile("VELDRAN.TMP", "not the run's lines\r\n");
                        });
                    },
                    Expected{2, untilTheMerge() + "Schreibfehler:VELDRAN.INP\r\n",
                             {{"NODELIST.358", exampleFile("NODELIST.358")},
                              {"VELDRAN.II1", exampleLines(false)},
                              {"VELDRAN.II2", exampleLines(true)},
                              {"VELDRAN.INP", "not the run's lines\r\n"},
                              {"VELDRAN.LCK", ""},
                              {"points24.358", exampleFile("points24.358")}}}),
                ::testing::ExitedWithCode(0), "^$");
}

// Once VELDRAN.INP is in place the run is done: a Ctrl-C then changes nothing.
TEST(RunEnd, CtrlCRightAfterTheRenameLeavesACompleteRun) {
    EXPECT_EXIT(runAndJudge([] { memory::afterReplace(memory::pressInterrupt); },
                            Expected{0, expectedFile("example_console.txt"),
                                     {{"NODELIST.358", exampleFile("NODELIST.358")},
                                      {"VELDRAN.INP", expectedFile("example_VELDRAN.INP")},
                                      {"VELDRAN.LCK", ""},
                                      {"points24.358", exampleFile("points24.358")}}}),
                ::testing::ExitedWithCode(0), "^$");
}

}  // namespace
