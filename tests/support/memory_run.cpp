/*
 * Runs the converter inside the test process, turning the ProcessExit it may throw into an exit
 * code; the other functions load fixture files or end a judging child.
 */
#include "support/memory_run.h"

#include <cstdio>
#include <cstdlib>

#include "driver/run_driver.h"
#include "platform/in_memory.h"
#include "support/bytes.h"

using namespace nl2veldran;

MemoryRunResult runInMemory(const std::vector<std::string>& args) {
    std::vector<std::string> words = args;
    std::vector<char*> argv;
    std::string program = "nl2veldran";
    argv.push_back(program.data());
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    MemoryRunResult result;
    try {
        // The closing null is not counted: without arguments argv holds two entries and the count
        // passed is 1.
        runConverter(static_cast<int>(argv.size()) - 1, argv.data());
    } catch (const memory::ProcessExit& exit) {
        // A run that returns without throwing leaves exitCode at -1.
        result.exitCode = exit.exitCode;
    }
    result.console = memory::standardOutputBytes();
    return result;
}

void endJudging(const std::string& problems) {
    std::fputs(problems.c_str(), stderr);
    std::fflush(stderr);
    // _Exit runs no destructors or exit handlers, hence the flush before it.
    std::_Exit(problems.empty() ? 0 : 1);
}

std::string exampleFile(const std::string& name) {
    return readFile(std::string(NL2VELDRAN_EXAMPLES) + "/" + name).value_or("<missing example " + name + ">");
}

std::string expectedFile(const std::string& name) {
    return readFile(std::string(NL2VELDRAN_EXPECTED) + "/" + name).value_or("<missing expectation " + name + ">");
}
