// Runs in one process follow one another as runs of new processes do: each
// starts from startRun, whatever the run before it left behind. The runs go
// in the test's own process, one after another.
#include <gtest/gtest.h>

#include <string>

#include "driver/run_driver.h"
#include "platform/in_memory.h"
#include "platform/platform.h"
#include "support/bytes.h"
#include "support/memory_run.h"

using namespace nl2veldran;

namespace {

void putExample() {
    memory::reset();
    memory::putFile("NODELIST.358", exampleFile("NODELIST.358"));
    memory::putFile("points24.358", exampleFile("points24.358"));
}

// A Ctrl-C ends a run with its failure still latched: the next run must not
// inherit it and go silent.
TEST(RunStart, ARunAfterAnInterruptedOneConvertsAsAFirstRunDoes) {
    putExample();
    memory::failCall(memory::Call::Write, 1, ErrorInterrupted);
    ASSERT_EQ(runInMemory().exitCode, ExitInterrupted);

    putExample();
    MemoryRunResult run = runInMemory();
    EXPECT_EQ(run.exitCode, ExitDone);
    EXPECT_EQ(visible(run.console), visible(expectedFile("example_console.txt")));
    EXPECT_EQ(visible(memory::fileBytes("VELDRAN.INP").value_or("<missing>")),
              visible(expectedFile("example_VELDRAN.INP")));
}

// A complete run stops letting Ctrl-C end it once VELDRAN.INP is in place;
// the next run must be ended by it again.
TEST(RunStart, ACtrlCEndsARunAfterACompleteOne) {
    putExample();
    ASSERT_EQ(runInMemory().exitCode, ExitDone);

    putExample();
    memory::failCall(memory::Call::Write, 1, ErrorInterrupted);
    EXPECT_EQ(runInMemory().exitCode, ExitInterrupted);
    EXPECT_FALSE(memory::fileBytes("VELDRAN.INP").has_value());
}

}  // namespace
