/*
 * Steers a converter that runs in the background, mostly by polling: a condition is tried again
 * every two milliseconds until a deadline, so a stuck converter gives false or -1 instead of a
 * hung test. The waits for a blocked read and for the end both look at the process state in /proc.
 */
#include "support/process_watch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/test_files.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto Patience = std::chrono::seconds(10);

void shortWait() { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }

}  // namespace

int openWhenReaderWaits(const std::string& fifo) {
    const auto deadline = Clock::now() + Patience;
    while (Clock::now() < deadline) {
        // A non-blocking open for writing fails while no process has the FIFO open for reading, so
        // success shows that the reader has come.
        int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return fd;
        }
        shortWait();
    }
    return -1;
}

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

char processState(pid_t pid) {
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat").value_or("");
    // The program name stands in parentheses and may hold ')' itself, so the last one counts: "12
    // (a) b) S 1" gives 'S', two places after it.
    const std::size_t end = stat.rfind(')');
    return end == std::string::npos || end + 2 >= stat.size() ? '?' : stat[end + 2];
}

bool waitUntil(const std::function<bool()>& condition) {
    const auto deadline = Clock::now() + Patience;
    while (Clock::now() < deadline) {
        if (condition()) return true;
        shortWait();
    }
    return false;
}

bool waitUntilBlockedOnRead(pid_t pid, int writer) {
    return waitUntil([&] {
        int unread = -1;
        return ioctl(writer, FIONREAD, &unread) == 0 && unread == 0 && processState(pid) == 'S';
    });
}

RunResult finishWithin(RunningConverter& running) {
    // An ended child stays in state 'Z' until finishConverter collects it, so polling cannot miss
    // it.
    if (!waitUntil([&] { return processState(running.pid) == 'Z'; })) {
        ADD_FAILURE() << "the converter did not end; killed";
        kill(running.pid, SIGKILL);
    }
    return finishConverter(running);
}
