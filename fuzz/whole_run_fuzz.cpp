// The whole conversion on fuzzed lists: the input is split at the first
// "~POINTS~" into NODELIST.123 and points24.123, and a forked child runs the
// converter on them in a directory of its own, since the run ends the process.
// The parent judges what the run left: its exit code, the files and the bytes
// of VELDRAN.INP.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "driver/run_driver.h"

namespace {

constexpr std::string_view Separator = "~POINTS~";
constexpr std::size_t MapLineCapacity = 55;
// Far beyond any run on a few kilobytes; a child still running then spins.
constexpr unsigned ChildSeconds = 20;

char baseDirectory[] = "/tmp/nl2veldran-fuzz-run-XXXXXX";
std::string runDirectory;
std::string consolePath;

[[noreturn]] void fail(const char* what, const std::string& detail = std::string()) {
    std::fprintf(stderr, "whole run: %s %s\n", what, detail.c_str());
    std::abort();
}

std::string inRun(const char* name) { return runDirectory + "/" + name; }

bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

void writeWhole(const std::string& path, std::string_view bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) fail("cannot create", path);
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) fail("cannot write", path);
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

std::string readWhole(const std::string& path) {
    std::string bytes;
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) fail("cannot open", path);
    char block[8192];
    ssize_t n;
    while ((n = ::read(fd, block, sizeof block)) > 0) bytes.append(block, static_cast<std::size_t>(n));
    ::close(fd);
    return bytes;
}

// Only plain files can be left by a run; anything else is a fault of its own.
void emptyRunDirectory() {
    DIR* dir = ::opendir(runDirectory.c_str());
    if (dir == nullptr) fail("cannot list", runDirectory);
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (::unlink(inRun(name.c_str()).c_str()) != 0) fail("cannot remove what the run left:", name);
    }
    ::closedir(dir);
}

void removeDirectories() {
    emptyRunDirectory();
    ::rmdir(runDirectory.c_str());
    ::unlink(consolePath.c_str());
    ::rmdir(baseDirectory);
}

// Coverage of the child. The converter ends its process with _exit, so the
// link wraps that call: the child copies its coverage counters into shared
// memory on the way out, and the parent takes them over after the wait.
// Without this the fuzzer would only see the parent's few lines.
extern "C" __attribute__((weak)) std::uint8_t __start___sancov_cntrs[];
extern "C" __attribute__((weak)) std::uint8_t __stop___sancov_cntrs[];
std::uint8_t* childCounters = nullptr;
std::size_t counterCount = 0;
bool inConverterChild = false;

void shareCounters() {
    if (__start___sancov_cntrs == nullptr || __stop___sancov_cntrs == nullptr) return;
    counterCount = static_cast<std::size_t>(__stop___sancov_cntrs - __start___sancov_cntrs);
    if (counterCount == 0) return;
    void* shared = ::mmap(nullptr, counterCount, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) fail("cannot share the coverage counters");
    childCounters = static_cast<std::uint8_t*>(shared);
}

// The child's counters started as a copy of the parent's, so the larger of the
// two is what both together reached.
void takeChildCounters() {
    for (std::size_t i = 0; i < counterCount; ++i) {
        if (childCounters[i] > __start___sancov_cntrs[i]) __start___sancov_cntrs[i] = childCounters[i];
    }
}

[[noreturn]] void runChild() {
    inConverterChild = true;
    std::memset(childCounters, 0, counterCount);
    // The fuzzer's own alarm handler is inherited; the child needs a plain one.
    ::signal(SIGALRM, SIG_DFL);
    ::alarm(ChildSeconds);
    int out = ::open(consolePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::chdir(runDirectory.c_str()) != 0) ::_exit(97);
    ::close(out);
    char program[] = "nl2veldran";
    char* argv[] = {program, nullptr};
    runConverter(1, argv);
}

// Splits VELDRAN.INP at CR LF: every CR has its LF, nothing follows the last
// line end, and no line is longer than the map program reads.
void checkMapFile(const std::string& bytes) {
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t cr = bytes.find('\r', start);
        if (cr == std::string::npos || cr + 1 >= bytes.size() || bytes[cr + 1] != '\n') {
            fail("VELDRAN.INP has a line without CR LF at byte", std::to_string(start));
        }
        if (cr - start > MapLineCapacity) fail("VELDRAN.INP has a line longer than 55 at byte", std::to_string(start));
        start = cr + 2;
    }
}

void checkRunResult(int status) {
    if (WIFSIGNALED(status)) {
        fail("the converter died by signal", std::to_string(WTERMSIG(status)) +
                                                 (WTERMSIG(status) == SIGALRM ? " (it ran too long)" : ""));
    }
    int code = WEXITSTATUS(status);
    // Both lists are plain files in a fresh directory, so no file can fail:
    // exit 2 would be a failure latched by the converter's own logic, and
    // 1 (no nodelist) cannot happen; sanitizer reports also end in 1.
    if (code != 0) fail("the converter ended with exit code", std::to_string(code));
    if (!exists(inRun("VELDRAN.INP"))) fail("exit 0 without VELDRAN.INP");
    if (exists(inRun("VELDRAN.II1")) || exists(inRun("VELDRAN.II2"))) fail("a working file is left after exit 0");
    if (exists(inRun("VELDRAN.TMP"))) fail("VELDRAN.TMP is left after exit 0");
    checkMapFile(readWhole(inRun("VELDRAN.INP")));
    std::string console = readWhole(consolePath);
    const std::string_view opening = "Erstelle VELDRAN.INP fuer Region 2:24\r\n\r\n";
    const std::string_view closing = "\r\nDas war's\r\n";
    if (console.compare(0, opening.size(), opening) != 0) fail("the console does not begin with the phase message");
    if (console.size() < closing.size() || console.compare(console.size() - closing.size(), closing.size(), closing) != 0) {
        fail("the console does not end with the closing message");
    }
}

}  // namespace

extern "C" [[noreturn]] void __real__exit(int code);

// Every _exit of the converter comes here (the link wraps it).
extern "C" [[noreturn]] void __wrap__exit(int code) {
    if (inConverterChild && childCounters != nullptr) std::memcpy(childCounters, __start___sancov_cntrs, counterCount);
    __real__exit(code);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (::mkdtemp(baseDirectory) == nullptr) fail("cannot make a work directory");
    runDirectory = std::string(baseDirectory) + "/run";
    consolePath = std::string(baseDirectory) + "/console.out";
    if (::mkdir(runDirectory.c_str(), 0755) != 0) fail("cannot make", runDirectory);
    shareCounters();
    std::atexit(removeDirectories);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t split = input.find(Separator);
    std::string_view nodelist = input.substr(0, split);
    std::string_view points = split == std::string_view::npos ? std::string_view() : input.substr(split + Separator.size());

    emptyRunDirectory();
    writeWhole(inRun("NODELIST.123"), nodelist);
    writeWhole(inRun("points24.123"), points);

    std::fflush(stderr);
    pid_t child = ::fork();
    if (child < 0) fail("cannot fork");
    if (child == 0) runChild();
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) fail("cannot wait for the converter");
    }
    takeChildCounters();
    checkRunResult(status);
    return 0;
}
