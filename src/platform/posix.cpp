#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform.h"

namespace nl2veldran {

std::atomic<bool> interruptFlag{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler may set it");

namespace {

extern "C" void noteInterrupt(int) { interruptFlag.store(true, std::memory_order_relaxed); }

int errorOf(int code) {
    if (code == ENOENT) return ErrorNoSuchFile;
    if (code == EISDIR) return ErrorIsDirectory;
    if (code <= 0 || code > 32767) return ErrorUnknown;
    return code;
}

// The system's call was cut short by a signal: retried, unless it was the
// keyboard interrupt, which the caller honours.
bool retryAfterSignal() { return errno == EINTR && !interruptRequested(); }

int lastError() { return errno == EINTR ? ErrorInterrupted : errorOf(errno); }

std::string nameOf(std::string_view name) { return std::string(name); }

// Opens `name`, waiting out signals other than the interrupt (a FIFO waits
// for its writer).
OpenResult openWith(std::string_view name, int flags) {
    std::string path = nameOf(name);
    for (;;) {
        int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
        if (fd >= 0) return OpenResult{fd, 0};
        if (!retryAfterSignal()) return OpenResult{NoHandle, lastError()};
    }
}

// A closed standard stream would hand its number to the next file opened, and
// console messages would land in a list or in VELDRAN.INP.
void holdStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            int held = ::open("/dev/null", O_RDWR);
            if (held >= 0 && held != fd) {
                ::dup2(held, fd);
                ::close(held);
            }
        }
    }
}

// Once the keyboard interrupt was pressed the run is ending: a write that
// would wait (for a reader that stopped, say) is not begun, so nothing holds
// the end up.
bool wouldWait(int fd) {
    pollfd output{fd, POLLOUT, 0};
    return ::poll(&output, 1, 0) == 0;
}

bool isStandardStream(FileHandle file) { return file >= STDIN_FILENO && file <= STDERR_FILENO; }

}  // namespace

OpenResult openForReading(std::string_view name) {
    OpenResult opened = openWith(name, O_RDONLY);
    if (opened.error != 0) return opened;
    struct stat info;
    if (::fstat(static_cast<int>(opened.handle), &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(static_cast<int>(opened.handle));
        return OpenResult{NoHandle, ErrorIsDirectory};
    }
    return opened;
}

OpenResult createForWriting(std::string_view name) { return openWith(name, O_WRONLY | O_CREAT | O_TRUNC); }

OpenResult createExclusively(std::string_view name) {
    return openWith(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
}

TransferResult readBlock(FileHandle file, unsigned char* buffer, int size) {
    for (;;) {
        ssize_t got = ::read(static_cast<int>(file), buffer, static_cast<std::size_t>(size));
        if (got >= 0) return TransferResult{static_cast<int>(got), 0};
        if (!retryAfterSignal()) return TransferResult{0, lastError()};
    }
}

TransferResult writeBlock(FileHandle file, const unsigned char* bytes, int count) {
    int done = 0;
    while (done < count) {
        if (interruptRequested() && wouldWait(static_cast<int>(file))) return TransferResult{done, ErrorInterrupted};
        ssize_t written = ::write(static_cast<int>(file), bytes + done, static_cast<std::size_t>(count - done));
        if (written > 0) {
            done += static_cast<int>(written);
        } else if (written == 0) {
            return TransferResult{done, ErrorShortWrite};
        } else if (!retryAfterSignal()) {
            return TransferResult{done, lastError()};
        }
    }
    return TransferResult{done, 0};
}

int closeFile(FileHandle file) {
    if (isStandardStream(file)) return 0;
    return ::close(static_cast<int>(file)) == 0 ? 0 : errorOf(errno);
}

int flushToDisk(FileHandle file) {
    for (;;) {
        if (::fsync(static_cast<int>(file)) == 0) return 0;
        if (!retryAfterSignal()) return lastError();
    }
}

int removeFile(std::string_view name) { return ::unlink(nameOf(name).c_str()) == 0 ? 0 : errorOf(errno); }

int replaceFile(std::string_view from, std::string_view to) {
    return ::rename(nameOf(from).c_str(), nameOf(to).c_str()) == 0 ? 0 : errorOf(errno);
}

int flushDirectory() {
    int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errorOf(errno);
    int error = flushToDisk(fd);
    ::close(fd);
    return error;
}

bool isTerminal(FileHandle file) { return ::isatty(static_cast<int>(file)) == 1; }

bool endsDirectoryPart(char ch) { return ch == '/'; }

FileHandle standardInput() { return STDIN_FILENO; }

FileHandle standardOutput() { return STDOUT_FILENO; }

EntryKind kindOf(std::string_view name) {
    struct stat info;
    if (::lstat(nameOf(name).c_str(), &info) != 0) {
        // An entry that cannot be looked at is not taken for missing, so it is never replaced.
        return errno == ENOENT ? EntryKind::Missing : EntryKind::Other;
    }
    if (S_ISLNK(info.st_mode)) return EntryKind::Link;
    if (S_ISDIR(info.st_mode)) return EntryKind::Directory;
    if (!S_ISREG(info.st_mode)) return EntryKind::Other;
    return info.st_nlink > 1 ? EntryKind::SharedFile : EntryKind::PlainFile;
}

bool mayWriteTo(std::string_view name) {
    return ::faccessat(AT_FDCWD, nameOf(name).c_str(), W_OK, AT_EACCESS) == 0;
}

int copyPermissions(std::string_view name, FileHandle file) {
    struct stat info;
    if (::stat(nameOf(name).c_str(), &info) != 0) return errorOf(errno);
    int fd = static_cast<int>(file);
    // Owner and group only where the process may give them; the bits always.
    if (::fchown(fd, info.st_uid, info.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), info.st_gid) != 0) {
        // Neither could be given: the new file keeps this process's owner and group.
    }
    return ::fchmod(fd, info.st_mode & 07777) == 0 ? 0 : errorOf(errno);
}

DirectoryListing listDirectory(const std::string& directory) {
    DirectoryListing listing;
    DIR* handle = ::opendir(directory.c_str());
    if (handle == nullptr) {
        // A name that leads to no directory is one that holds nothing.
        bool missing = errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG || errno == ELOOP;
        listing.error = missing ? ErrorNoSuchFile : errorOf(errno);
        return listing;
    }
    int dirFd = ::dirfd(handle);
    for (;;) {
        // readdir tells its end from a failure only by errno.
        errno = 0;
        dirent* found = ::readdir(handle);
        if (found == nullptr) {
            if (errno != 0) listing.error = errorOf(errno);
            break;
        }
        DirectoryEntry entry;
        entry.name = found->d_name;
        struct stat info;
        if (::fstatat(dirFd, found->d_name, &info, 0) == 0) {
            entry.isDirectory = S_ISDIR(info.st_mode);
            entry.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
            entry.timeKnown = true;
        } else {
            entry.isDirectory = found->d_type == DT_DIR;
        }
        listing.entries.push_back(std::move(entry));
    }
    ::closedir(handle);
    return listing;
}

LockResult lockForRun(std::string_view name) {
    // Reading is enough for flock, so a lock file made by another user serves
    // as well; O_NONBLOCK keeps a FIFO of that name from holding the run.
    OpenResult opened = openWith(name, O_RDONLY | O_CREAT | O_NONBLOCK);
    if (opened.error != 0) return LockResult::Failed;
    // The descriptor stays open to the end of the process: closing it would
    // let go of the lock.
    if (::flock(static_cast<int>(opened.handle), LOCK_EX | LOCK_NB) == 0) return LockResult::Taken;
    bool held = errno == EWOULDBLOCK;
    ::close(static_cast<int>(opened.handle));
    return held ? LockResult::HeldElsewhere : LockResult::Failed;
}

void prepareProcess() {
    holdStandardStreams();
    // A reader that goes away is a failed write like any other, not the end of the process.
    ::signal(SIGPIPE, SIG_IGN);
    // A run started in the background by a script inherits the interrupt
    // ignored, and keeps it so, as other Unix tools do.
    struct sigaction inherited = {};
    if (::sigaction(SIGINT, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) return;
    struct sigaction action = {};
    action.sa_handler = noteInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a read that waits on a slow input must end
    ::sigaction(SIGINT, &action, nullptr);
}

void exitProcess(int exitCode) { ::_exit(exitCode); }

}  // namespace nl2veldran
