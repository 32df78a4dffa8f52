// The bundled example lists, converted by the real binary, give exactly the
// console output and VELDRAN.INP frozen next to this file.
#include "support/run_binary.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string expectedFile(const std::string& name) {
    const fs::path path = fs::path(__FILE__).parent_path() / "expected" / name;
    const auto bytes = readFile(path.string());
    if (!bytes) ADD_FAILURE() << "cannot read " << path;
    return bytes.value_or("");
}

// Copies the lists as `make demo` does: every visible file of examples/.
void copyExamplesTo(const TempDir& dir) {
    int copied = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(examplesDirectory())) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || name.front() == '.') continue;
        fs::copy_file(entry.path(), dir / name);
        ++copied;
    }
    ASSERT_GT(copied, 0) << "nothing copied from " << examplesDirectory();
}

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
    copyExamplesTo(dir);
    expectExampleResult(dir, runConverterIn(dir.path()));
}

// The output of an earlier run must be replaced, not extended.
TEST(ExampleRun, SecondRunInTheSameDirectoryGivesTheSameFile) {
    TempDir dir;
    copyExamplesTo(dir);
    ASSERT_EQ(runConverterIn(dir.path()).exitCode, 0);
    expectExampleResult(dir, runConverterIn(dir.path()));
}

}  // namespace
