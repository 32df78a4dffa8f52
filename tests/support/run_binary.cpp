/*
 * Starts the converter as a child process with its standard output on a pipe, then collects that
 * output and the exit code. Starting gives a pid and the pipe's reading end, which must go to
 * finishConverter once: it drains and closes the pipe and reaps the child. Running as another user
 * works through the hook that the child calls before it becomes the converter. The remaining
 * functions supply example and expected files.
 */
#include "support/run_binary.h"

#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include <gtest/gtest.h>

namespace {

const char* windowsExe() { return std::getenv("NL2VELDRAN_WINDOWS_EXE"); }

}  // namespace

bool underWine() { return windowsExe() != nullptr; }

std::vector<std::string> converterCommand(const std::vector<std::string>& args) {
    std::vector<std::string> command;
    if (underWine()) {
        const char* wine = std::getenv("NL2VELDRAN_WINE");
        command.push_back(wine != nullptr ? wine : "wine");
        command.push_back(windowsExe());
    } else {
        command.push_back(NL2VELDRAN_BINARY);
    }
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

void execConverter(const std::vector<std::string>& args) {
    std::vector<std::string> command = converterCommand(args);
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    // execvp finds the end of the arguments by this null. The pointers stay valid because command
    // does not change after they are taken.
    argv.push_back(nullptr);
    // A name without a slash, such as the default "wine", is looked up in PATH.
    execvp(argv[0], argv.data());
}

RunningConverter startConverterIn(const std::string& directory, const std::vector<std::string>& args,
                                  const std::function<void()>& inChild) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        // The directory is entered before the hook runs, so still as the original user. _exit
        // keeps the child from running the test program's exit handlers or flushing its copied
        // buffers.
        if (chdir(directory.c_str()) != 0) _exit(127);
        if (inChild) inChild();
        execConverter(args);
        _exit(127);
    }
    // While the parent held this writing end, its reads would never see the end of the output.
    close(fds[1]);
    return RunningConverter{pid, fds[0]};
}

namespace {

// A directory that any user may enter, holding a copy of the converter that
// any user may execute; made at the first call, removed with the process.
class CopyForAnyone {
public:
    CopyForAnyone() {
        char pattern[] = "/tmp/nl2veldran-exe-XXXXXX";
        if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
        directory_ = pattern;
        program_ = directory_ + "/nl2veldran";
        std::filesystem::copy_file(NL2VELDRAN_BINARY, program_);
        // mkdtemp creates the directory with mode 0700, which would keep other users out.
        std::filesystem::permissions(directory_, std::filesystem::perms(0755));
        std::filesystem::permissions(program_, std::filesystem::perms(0755));
    }
    ~CopyForAnyone() {
        std::error_code ignored;
        // Taking the error code keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(directory_, ignored);
    }
    CopyForAnyone(const CopyForAnyone&) = delete;
    CopyForAnyone& operator=(const CopyForAnyone&) = delete;

    const std::string& program() const { return program_; }

private:
    std::string directory_;
    std::string program_;
};

}  // namespace

RunningConverter startConverterAs(uid_t uid, gid_t gid, const std::string& directory,
                                  const std::vector<std::string>& args) {
    static const CopyForAnyone copy;
    std::vector<std::string> command{copy.program()};
    command.insert(command.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    // The captured argv and command are still alive when the hook runs, because the fork happens
    // inside this call. The hook never returns, so the usual execConverter after it is not
    // reached.
    return startConverterIn(directory, args, [&] {
        // The user is changed last, since without root the two group calls would be refused. Exit
        // code 126 tells a failed switch from a failed start, 127.
        if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    });
}

namespace {

// Far beyond any run the tests make; a converter still running then hangs.
constexpr auto RunDeadline = std::chrono::seconds(60);

}  // namespace

RunResult finishConverter(RunningConverter& running) {
    RunResult result;
    const auto deadline = std::chrono::steady_clock::now() + RunDeadline;
    bool killed = false;
    char chunk[4096];
    for (;;) {
        // The time left is worked out anew each round, so a converter that keeps printing cannot
        // stretch the deadline.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(running.pid, SIGKILL);
            killed = true;
            break;
        }
        pollfd waiting{running.outputPipe, POLLIN, 0};
        int ready = poll(&waiting, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        // A timeout goes back to the top, where the deadline check ends the loop.
        if (ready <= 0) continue;
        ssize_t got = read(running.outputPipe, chunk, sizeof chunk);
        // Zero means that no process holds the writing end any more, as happens when the converter
        // ends.
        if (got <= 0) break;
        result.output.append(chunk, static_cast<std::size_t>(got));
    }
    close(running.outputPipe);
    // The output ends before the process does; it must not linger past the deadline either.
    int status = 0;
    while (!killed) {
        // WNOHANG returns 0 while the child still runs, which leaves room for the deadline check
        // between tries.
        pid_t done = waitpid(running.pid, &status, WNOHANG);
        if (done == running.pid) break;
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(running.pid, SIGKILL);
            killed = true;
            break;
        }
        usleep(1000);
    }
    if (killed) {
        // The killed child is still reaped, so no zombie remains; the result keeps the output read
        // so far and exit code -1.
        waitpid(running.pid, &status, 0);
        ADD_FAILURE() << "the converter ran past " << RunDeadline.count() << " s and was killed";
        return result;
    }
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

RunResult runConverterIn(const std::string& directory, const std::vector<std::string>& args) {
    RunningConverter running = startConverterIn(directory, args);
    return finishConverter(running);
}

std::string examplesDirectory() { return NL2VELDRAN_EXAMPLES; }

namespace fs = std::filesystem;

int copyExamplesTo(const TempDir& dir, const std::string& subdirectory) {
    int copied = 0;
    // Appending an empty subdirectory names the examples directory itself.
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(examplesDirectory()) / subdirectory)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || name.front() == '.') continue;
        // copy_file throws when the target already exists, so `dir` must not hold a file of the
        // same name.
        fs::copy_file(entry.path(), dir / name);
        ++copied;
    }
    return copied;
}

std::string expectedFile(const std::string& name) {
    const fs::path path = fs::path(NL2VELDRAN_EXPECTED) / name;
    return readFile(path.string()).value_or("<missing " + path.string() + ">");
}
