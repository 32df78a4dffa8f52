// The bundled example lists, converted by the real binary, give exactly the
// console output and VELDRAN.INP frozen next to this file.
#include "support/run_binary.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <string>

namespace {

void expectExampleResult(const TempDir& dir, const RunResult& run) {
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, expectedFile("example_console.txt"))
        << "console output:\n" << visible(run.output);
    const std::string written = readFile(dir / "VELDRAN.INP").value_or("<missing>");
    EXPECT_EQ(written, expectedFile("example_VELDRAN.INP"))
        << "VELDRAN.INP:\n" << visible(written);
    EXPECT_FALSE(exists(dir / "VELDRAN.II1"));
    EXPECT_FALSE(exists(dir / "VELDRAN.II2"));
}

TEST(ExampleRun, ConvertsTheBundledListsExactly) {
    TempDir dir;
    ASSERT_GT(copyExamplesTo(dir), 0) << "nothing copied from " << examplesDirectory();
    expectExampleResult(dir, runConverterIn(dir.path()));
}

// The output of an earlier run must be replaced, not extended.
TEST(ExampleRun, SecondRunInTheSameDirectoryGivesTheSameFile) {
    TempDir dir;
    ASSERT_GT(copyExamplesTo(dir), 0) << "nothing copied from " << examplesDirectory();
    ASSERT_EQ(runConverterIn(dir.path()).exitCode, 0);
    expectExampleResult(dir, runConverterIn(dir.path()));
}

}  // namespace
