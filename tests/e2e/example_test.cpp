// The bundled example lists, converted by the real binary, give exactly the
// console output and VELDRAN.INP frozen next to this file: the pair of the
// old format in examples/, today's pair in examples/today/.
#include "support/run_binary.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// `prefix` names the expected files: prefix_console.txt, prefix_VELDRAN.INP.
void expectExampleResult(const TempDir& dir, const RunResult& run, const std::string& prefix = "example") {
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, expectedFile(prefix + "_console.txt"))
        << "console output:\n" << visible(run.output);
    const std::string written = readFile(dir / "VELDRAN.INP").value_or("<missing>");
    EXPECT_EQ(written, expectedFile(prefix + "_VELDRAN.INP"))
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

// Today's lists: a nodelist with three-digit nets and a point list in the
// Boss format with keyword point lines, copied to the points24 name.
TEST(ExampleRun, ConvertsTodaysListsExactly) {
    TempDir dir;
    ASSERT_EQ(copyExamplesTo(dir, "today"), 2) << "examples/today/ holds one nodelist and one point list";
    expectExampleResult(dir, runConverterIn(dir.path()), "today");
}

}  // namespace
