#include "text/line_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "text/directory.h"

std::int16_t fileStatus = 0;
LatchedFailure latchedFailure;
LineFile console;

namespace {

constexpr unsigned char CarriageReturn = 13;
constexpr unsigned char LineFeed = 10;
constexpr unsigned char CtrlZ = 26;

volatile sig_atomic_t interruptRequested = 0;
bool processEnding = false;

extern "C" void noteInterrupt(int) { interruptRequested = 1; }

// A keyboard interrupt ends the run here, before the next transfer.
void honourInterrupt() {
    if (interruptRequested && !processEnding) endProcess(255);
}

// Stores a failure. The first failure since the last query names the file:
// later ones are mostly its consequences.
void latch(const LineFile& file, int code, FailureSide side) {
    if (fileStatus == 0) {
        latchedFailure.name = file.name;
        latchedFailure.side = side;
    }
    fileStatus = static_cast<std::int16_t>(code);
}

void latchErrno(const LineFile& file, FailureSide side) { latch(file, errno, side); }

std::string boundName(const LineFile& file) { return std::string(file.name.view()); }

// Hands the buffered bytes of an output to the file system and empties the buffer.
void handOver(LineFile& file) {
    int done = 0;
    while (done < file.position) {
        ssize_t written = ::write(file.descriptor, file.buffer + done, static_cast<std::size_t>(file.position - done));
        if (written < 0 && errno == EINTR) {
            honourInterrupt();
            continue;
        }
        if (written < 0) {
            latchErrno(file, FailureSide::Write);
            break;
        }
        if (written == 0) {
            latch(file, StatusShortWrite, FailureSide::Write);
            break;
        }
        done += static_cast<int>(written);
    }
    file.position = 0;
}

// Refills the buffer of an input. False at the physical end or on a failure.
bool fetchBlock(LineFile& file) {
    file.position = 0;
    file.end = 0;
    for (;;) {
        ssize_t got = ::read(file.descriptor, file.buffer, static_cast<std::size_t>(file.bufferSize));
        if (got < 0 && errno == EINTR) {
            honourInterrupt();
            continue;
        }
        if (got < 0) {
            latchErrno(file, FailureSide::Read);
            return false;
        }
        file.end = static_cast<int>(got);
        return got > 0;
    }
}

// How many of the `count` bytes at `bytes` come before the first `stop`.
int bytesBefore(const unsigned char* bytes, int count, unsigned char stop) {
    const void* hit = std::memchr(bytes, stop, static_cast<std::size_t>(count));
    return hit == nullptr ? count : static_cast<int>(static_cast<const unsigned char*>(hit) - bytes);
}

// The next byte without taking it, or -1 at the end of the data.
int peekByte(LineFile& file) {
    if (file.position == file.end && !fetchBlock(file)) return -1;
    return file.buffer[file.position];
}

void putBytes(LineFile& file, const unsigned char* bytes, int count) {
    while (count > 0) {
        int room = file.bufferSize - file.position;
        int chunk = count < room ? count : room;
        std::memcpy(file.buffer + file.position, bytes, static_cast<std::size_t>(chunk));
        file.position += chunk;
        bytes += chunk;
        count -= chunk;
        if (file.position == file.bufferSize) handOver(file);
    }
}

void putBlanks(LineFile& file, int count) {
    static const unsigned char blanks[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                             ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    while (count > 0) {
        int chunk = count < 16 ? count : 16;
        putBytes(file, blanks, chunk);
        count -= chunk;
    }
}

// Whether a write may go ahead; latches the failure of writing to a file that
// is not open for writing.
bool mayWrite(LineFile& file) {
    honourInterrupt();
    if (fileStatus != 0) return false;
    if (file.state != FileState::Writing) {
        latch(file, StatusNotOpenForWriting, FailureSide::Write);
        return false;
    }
    return true;
}

bool mayRead(LineFile& file) {
    honourInterrupt();
    if (fileStatus != 0) return false;
    if (file.state != FileState::Reading) {
        latch(file, StatusNotOpenForReading, FailureSide::Read);
        return false;
    }
    return true;
}

void writeField(LineFile& file, const unsigned char* bytes, int count, int width) {
    if (!mayWrite(file)) return;
    if (width > count) putBlanks(file, width - count);
    putBytes(file, bytes, count);
    if (count > 0 || width > 0) file.lineOpen = true;
}

// Opens `path`, retrying when a signal other than the interrupt cuts in (a
// FIFO waits for its writer).
int openRetrying(const std::string& path, int flags) {
    for (;;) {
        int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EINTR) return fd;
        honourInterrupt();
    }
}

// The entry of the current directory whose name equals `name` apart from case.
std::string caseVariantOf(const std::string& name) {
    for (const std::string& entry : sortedEntries(".")) {
        if (equalIgnoringCase(entry, name)) return entry;
    }
    return std::string();
}

void startTransfers(LineFile& file, int fd, FileState state) {
    file.descriptor = fd;
    file.state = state;
    file.position = 0;
    file.end = 0;
    file.lineOpen = false;
}

// A closed standard stream would hand its number to the next file opened, and
// console messages would land in a list or in VELDRAN.INP.
void reserveStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            int held = ::open("/dev/null", O_RDWR);
            if (held >= 0 && held != fd) {
                dup2(held, fd);
                ::close(held);
            }
        }
    }
}

}  // namespace

std::int16_t takeStatus() {
    std::int16_t code = fileStatus;
    fileStatus = 0;
    return code;
}

void openConsole() {
    reserveStandardStreams();
    // A reader that goes away is a failed write like any other, not the end of the process.
    signal(SIGPIPE, SIG_IGN);
    struct sigaction action = {};
    action.sa_handler = noteInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a read that waits on a slow input must end
    sigaction(SIGINT, &action, nullptr);
    bind(console, "");
    openWrite(console);
}

void endProcess(int exitCode) {
    // The console's last block is written even when an interrupt cuts in.
    processEnding = true;
    if (console.state == FileState::Writing) handOver(console);
    console.state = FileState::Closed;
    _exit(exitCode);
}

void bind(LineFile& file, TextView name) {
    if (file.state != FileState::Closed) close(file);
    file.name = ShortText<79>(name);
}

void openRead(LineFile& file) {
    honourInterrupt();
    if (file.state != FileState::Closed) close(file);
    file.openSide = FailureSide::Read;
    if (file.name.length() == 0) {
        startTransfers(file, STDIN_FILENO, FileState::Reading);
        return;
    }
    std::string name = boundName(file);
    // Lists are opened in the current directory only.
    if (name.find('/') != std::string::npos) {
        latch(file, ENOENT, FailureSide::Read);
        return;
    }
    int fd = openRetrying(name, O_RDONLY);
    int error = errno;
    if (fd < 0 && error == ENOENT) {
        std::string variant = caseVariantOf(name);
        if (!variant.empty()) {
            fd = openRetrying(variant, O_RDONLY);
            error = errno;
        }
    }
    if (fd < 0) {
        latch(file, error, FailureSide::Read);
        return;
    }
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        latch(file, EISDIR, FailureSide::Read);
        return;
    }
    startTransfers(file, fd, FileState::Reading);
}

void openWrite(LineFile& file) {
    honourInterrupt();
    if (file.state != FileState::Closed) close(file);
    file.openSide = FailureSide::Write;
    int fd = STDOUT_FILENO;
    if (file.name.length() > 0) {
        fd = openRetrying(boundName(file), O_WRONLY | O_CREAT | O_TRUNC);
        if (fd < 0) {
            latchErrno(file, FailureSide::Write);
            return;
        }
    }
    startTransfers(file, fd, FileState::Writing);
    file.isDevice = isatty(fd) == 1;
}

void attachBuffer(LineFile& file, unsigned char* buffer, int size) {
    file.buffer = buffer;
    file.bufferSize = size;
    file.position = 0;
    file.end = 0;
}

void close(LineFile& file) {
    honourInterrupt();
    if (file.state == FileState::Closed) {
        latch(file, StatusNotOpen, file.openSide);
        return;
    }
    if (file.state == FileState::Writing) handOver(file);
    bool standardStream = file.name.length() == 0;
    if (!standardStream && ::close(file.descriptor) != 0) {
        latchErrno(file, file.state == FileState::Writing ? FailureSide::Write : FailureSide::Read);
    }
    file.state = FileState::Closed;
    file.descriptor = -1;
    file.position = 0;
    file.end = 0;
}

void erase(LineFile& file) {
    honourInterrupt();
    std::string name = boundName(file);
    if (::unlink(name.c_str()) != 0) latchErrno(file, FailureSide::Write);
}

void readLine(LineFile& file, Text& text) {
    text.setRawLength(0);
    if (!mayRead(file)) return;
    unsigned char* out = text.storage();
    int stored = 0;
    for (;;) {
        if (file.position == file.end && !fetchBlock(file)) break;
        const unsigned char* next = file.buffer + file.position;
        int available = file.end - file.position;
        int limit = available < Text::capacity() - stored ? available : Text::capacity() - stored;
        int taken = bytesBefore(next, limit, CarriageReturn);
        taken = bytesBefore(next, taken, CtrlZ);
        std::memcpy(out + stored, next, static_cast<std::size_t>(taken));
        stored += taken;
        file.position += taken;
        if (taken < limit || stored == Text::capacity()) break;
    }
    text.setRawLength(stored);
    if (fileStatus != 0) return;
    // Skip the rest of the line and its end.
    for (;;) {
        int byte = peekByte(file);
        if (byte < 0 || byte == CtrlZ) return;
        ++file.position;
        if (byte == CarriageReturn) break;
    }
    if (peekByte(file) == LineFeed) ++file.position;
}

bool atEnd(LineFile& file) {
    if (!mayRead(file)) return false;
    int byte = peekByte(file);
    return byte < 0 || byte == CtrlZ;
}

bool readNextLine(LineFile& file, Text& text) {
    if (fileStatus != 0 || atEnd(file)) return false;
    readLine(file, text);
    return fileStatus == 0;
}

void writeText(LineFile& file, TextView text, int width) { writeField(file, text.data, text.length, width); }

void writeChar(LineFile& file, unsigned char ch, int width) { writeField(file, &ch, 1, width); }

void writeNumber(LineFile& file, std::int32_t value, int width) {
    unsigned char digits[12];
    int start = sizeof digits;
    std::int64_t rest = value < 0 ? -static_cast<std::int64_t>(value) : value;
    do {
        digits[--start] = static_cast<unsigned char>('0' + rest % 10);
        rest /= 10;
    } while (rest > 0);
    if (value < 0) digits[--start] = '-';
    writeField(file, digits + start, static_cast<int>(sizeof digits) - start, width);
}

void endLine(LineFile& file) {
    static const unsigned char lineEnd[2] = {CarriageReturn, LineFeed};
    if (mayWrite(file)) {
        putBytes(file, lineEnd, 2);
        file.lineOpen = false;
    }
    flushOutput(file);
}

void flushOutput(LineFile& file) {
    honourInterrupt();
    if (fileStatus == 0 && file.state == FileState::Writing && file.isDevice) handOver(file);
}
