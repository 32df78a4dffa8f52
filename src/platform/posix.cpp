#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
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

// Set by holdStandardStreams when standard output was closed at the start.
bool outputWasClosed = false;

// A closed standard stream would hand its number to the next file opened, and
// console messages would land in a list or in VELDRAN.INP.
void holdStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            if (fd == STDOUT_FILENO) outputWasClosed = true;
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

// Opened for reading with `flags`; a directory does not open.
OpenResult openFileForReading(std::string_view name, int flags) {
    OpenResult opened = openWith(name, O_RDONLY | flags);
    if (opened.error != 0) return opened;
    struct stat info;
    if (::fstat(static_cast<int>(opened.handle), &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(static_cast<int>(opened.handle));
        return OpenResult{NoHandle, ErrorIsDirectory};
    }
    return opened;
}

}  // namespace

OpenResult openForReading(std::string_view name) { return openFileForReading(name, 0); }

OpenResult openOwnForReading(std::string_view name) { return openFileForReading(name, O_NOFOLLOW); }

OpenResult createForWriting(std::string_view name) {
    // An existing file is opened without O_CREAT: in a sticky directory that
    // anyone may write, the system may refuse O_CREAT on another user's file
    // (fs.protected_regular) although that user lets us write it.
    OpenResult opened = openWith(name, O_WRONLY | O_TRUNC);
    if (opened.error != ErrorNoSuchFile) return opened;
    return openWith(name, O_WRONLY | O_CREAT | O_TRUNC);
}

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

int replaceFile(FileHandle file, std::string_view from, std::string_view to) {
    int fd = static_cast<int>(file);
    int error = ::rename(nameOf(from).c_str(), nameOf(to).c_str()) == 0 ? 0 : errorOf(errno);
    if (error == 0) {
        struct stat ours, named;
        bool same = ::fstat(fd, &ours) == 0 && ::lstat(nameOf(to).c_str(), &named) == 0 &&
                    ours.st_dev == named.st_dev && ours.st_ino == named.st_ino;
        if (!same) error = ErrorNotSameFile;
    }
    // Once our file stands under `to`, a close that fails costs nothing: its
    // bytes were forced to the disk before the rename.
    (void)closeFile(file);
    return error;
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

bool mayReplace(std::string_view name) {
    struct stat directory, file;
    if (::stat(".", &directory) != 0 || ::lstat(nameOf(name).c_str(), &file) != 0) return false;
    if ((directory.st_mode & S_ISVTX) == 0) return true;
    uid_t user = ::geteuid();
    // Root stands for the privilege to replace any file; a root that was
    // denied it meets the refusal at the rename.
    return user == 0 || file.st_uid == user || directory.st_uid == user;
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

namespace {

// The names of the extended attributes of the file `name`, or of the open
// file `fd` when it is not negative; false when they cannot be listed. A file
// system without them has none.
bool attributeNamesOf(const std::string& name, int fd, std::vector<std::string>& names) {
    names.clear();
    std::vector<char> list;
    for (;;) {
        ssize_t size = fd >= 0 ? ::flistxattr(fd, nullptr, 0) : ::llistxattr(name.c_str(), nullptr, 0);
        if (size < 0) return errno == ENOTSUP;
        list.resize(static_cast<std::size_t>(size));
        if (size == 0) return true;
        size = fd >= 0 ? ::flistxattr(fd, list.data(), list.size()) : ::llistxattr(name.c_str(), list.data(), list.size());
        // The list grew between the two calls: ask again.
        if (size < 0 && errno == ERANGE) continue;
        if (size < 0) return false;
        for (std::size_t start = 0; start < static_cast<std::size_t>(size);) {
            names.emplace_back(list.data() + start);
            start += names.back().size() + 1;
        }
        return true;
    }
}

// The value of the attribute `attribute` of the file `name`; false when it cannot be read.
bool attributeValueOf(const std::string& name, const std::string& attribute, std::vector<char>& value) {
    for (;;) {
        ssize_t size = ::lgetxattr(name.c_str(), attribute.c_str(), nullptr, 0);
        if (size < 0) return false;
        value.resize(static_cast<std::size_t>(size));
        if (size == 0) return true;
        size = ::lgetxattr(name.c_str(), attribute.c_str(), value.data(), value.size());
        if (size < 0 && errno == ERANGE) continue;
        if (size < 0) return false;
        value.resize(static_cast<std::size_t>(size));
        return true;
    }
}

}  // namespace

bool copyAttributes(std::string_view name, FileHandle file) {
    std::string path = nameOf(name);
    int fd = static_cast<int>(file);
    std::vector<std::string> wanted, present;
    if (!attributeNamesOf(path, -1, wanted) || !attributeNamesOf(path, fd, present)) return false;
    // A new file may have been given attributes of its own, an access list
    // inherited from the directory, say; the old file's are what count.
    for (const std::string& attribute : present) {
        if (std::find(wanted.begin(), wanted.end(), attribute) != wanted.end()) continue;
        if (::fremovexattr(fd, attribute.c_str()) != 0) return false;
    }
    std::vector<char> value;
    for (const std::string& attribute : wanted) {
        if (!attributeValueOf(path, attribute, value)) return false;
        if (::fsetxattr(fd, attribute.c_str(), value.data(), value.size(), 0) != 0) return false;
    }
    return true;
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
    // as well; O_NONBLOCK keeps a FIFO of that name from holding the run, and
    // O_NOFOLLOW a link from making the file somewhere else.
    OpenResult opened = openWith(name, O_RDONLY | O_CREAT | O_NONBLOCK | O_NOFOLLOW);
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
    // A reader that goes away, and a file grown to the limit of its size, are
    // failed writes like any other, not the end of the process.
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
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

bool standardOutputWasClosed() { return outputWasClosed; }

void exitProcess(int exitCode) { ::_exit(exitCode); }

}  // namespace nl2veldran
