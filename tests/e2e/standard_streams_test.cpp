// Standard streams that are closed or go away while the converter writes:
// neither may corrupt VELDRAN.INP nor end the run with a code scripts do not know.
#include "support/run_binary.h"
#include "support/test_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

enum class Output { Closed, ReaderGone, Full };

// Runs the converter in `dir` with standard input closed and standard output
// as given; returns the exit code, or -1 when it did not exit normally.
int runWith(const TempDir& dir, Output output, const std::vector<std::string>& args = {}) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    if (output == Output::ReaderGone) close(fds[0]);
    pid_t pid = fork();
    if (pid == 0) {
        close(STDIN_FILENO);
        if (output == Output::Closed) {
            close(STDOUT_FILENO);
        } else if (output == Output::Full) {
            int full = open("/dev/full", O_WRONLY);
            if (full < 0 || dup2(full, STDOUT_FILENO) < 0) _exit(126);
        } else {
            dup2(fds[1], STDOUT_FILENO);
        }
        close(fds[1]);
        if (chdir(dir.path().c_str()) != 0) _exit(127);
        execConverter(args);
        _exit(127);
    }
    if (output != Output::ReaderGone) close(fds[0]);
    close(fds[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StandardStreams, ClosedOutputKeepsMessagesOutOfTheFiles) {
    TempDir dir;
    ASSERT_GT(copyExamplesTo(dir), 0) << "nothing copied from " << examplesDirectory();
    EXPECT_EQ(runWith(dir, Output::Closed), 0);
    const std::string written = readFile(dir / "VELDRAN.INP").value_or("<missing>");
    EXPECT_EQ(written, expectedFile("example_VELDRAN.INP")) << "VELDRAN.INP:\n" << visible(written);
}

TEST(StandardStreams, ReaderThatGoesAwayIsAFailedWrite) {
    TempDir dir;
    ASSERT_GT(copyExamplesTo(dir), 0) << "nothing copied from " << examplesDirectory();
    const std::string earlier = "an earlier run's VELDRAN.INP\r\n";
    writeFile(dir / "VELDRAN.INP", earlier);
    // The console's first block fails, which silences the node phase's writes too.
    EXPECT_EQ(runWith(dir, Output::ReaderGone), 2);
    EXPECT_EQ(readFile(dir / "VELDRAN.INP").value_or("<missing>"), earlier);
    EXPECT_TRUE(exists(dir / "VELDRAN.II1"));
}

// An answer that reached no one is no answer: a script asking for the version
// must not take silence for it.
TEST(StandardStreams, HelpAndVersionThatCannotBeWrittenEndWithTwo) {
    if (underWine()) GTEST_SKIP() << "POSIX only: /dev/full and closed descriptors";
    const struct {
        const char* what;
        Output output;
    } outputs[] = {{"closed", Output::Closed}, {"its reader gone", Output::ReaderGone}, {"full", Output::Full}};
    for (const std::string request : {"--help", "--version"}) {
        for (const auto& output : outputs) {
            SCOPED_TRACE(request + ", standard output " + output.what);
            TempDir dir;
            EXPECT_EQ(runWith(dir, output.output, {request}), 2);
        }
    }
}

// The failure line names a file or a search whole, however long: here a word
// longer than 255 bytes whose directory cannot be read.
TEST(StandardStreams, LongNameIsReportedWhole) {
    if (underWine()) GTEST_SKIP() << "POSIX only: another user and permission bits";
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the converter as another user";
    TempDir dir;
    const std::string locked = std::string(120, 'L') + "/" + std::string(120, 'M');
    fs::create_directories(dir / locked);
    writeFile(dir / (locked + "/NODELIST.123"), "");
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    ASSERT_EQ(chmod((dir / locked).c_str(), 0711), 0);
    const std::string word = locked + "/" + std::string(50, 'N') + "*";
    RunningConverter running = startConverterAs(65534, 65534, dir.path(), {word});
    RunResult run = finishConverter(running);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.output, "Lesefehler:" + word + "\r\n") << visible(run.output);
}

}  // namespace
