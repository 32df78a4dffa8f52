// The seam to the operating system: files, directories, the standard streams,
// the keyboard interrupt and the end of the process. Nothing above this folder
// calls the system. posix.cpp and win32.cpp implement it for real;
// in_memory.cpp implements it over files held in memory for tests and fuzzing.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nl2veldran {

// An open file of the system, or NoHandle. The value means something only to
// the implementation that handed it out.
using FileHandle = std::intptr_t;
inline constexpr FileHandle NoHandle = -1;

// Every failure is reported as an error number from 1 to 32767: the system's
// own number where it has one, else one of these; a system's number that
// would read as one of them is given as ErrorUnknown. 1002 to 1004 are the
// line files' own: no call of this seam gives them.
inline constexpr int ErrorShortWrite = 1001;          // a block write stored fewer bytes than given
inline constexpr int StatusNotOpen = 1002;            // a close of a file that is not open
inline constexpr int StatusNotOpenForReading = 1003;  // a read of a file not open for reading
inline constexpr int StatusNotOpenForWriting = 1004;  // a write to a file not open for writing
inline constexpr int ErrorIsDirectory = 1005;
inline constexpr int ErrorInterrupted = 1006;  // the keyboard interrupt cut the call short
inline constexpr int ErrorUnknown = 1007;      // the system gave a number outside 1..32767
inline constexpr int ErrorNoSuchFile = 1008;
inline constexpr int ErrorNotSameFile = 1009;  // a name holds another file than the one meant

struct OpenResult {
    FileHandle handle = NoHandle;
    int error = 0;  // 0 when handle is open
};

struct TransferResult {
    int count = 0;  // bytes moved
    int error = 0;  // ErrorInterrupted: the keyboard interrupt cut the transfer short
};

// Opens an existing file for reading only. A directory does not open
// (ErrorIsDirectory).
OpenResult openForReading(std::string_view name);

// Opens an existing file for reading like openForReading, but never through
// a symbolic link (on Windows, any reparse point): a link does not open.
OpenResult openOwnForReading(std::string_view name);

// Creates the file, or cuts an existing one to length 0, for writing.
OpenResult createForWriting(std::string_view name);

// Creates a new file for writing; fails when any entry of that name exists,
// and never follows a symbolic link.
OpenResult createExclusively(std::string_view name);

// Reads up to `size` bytes; a count of 0 without error is the physical end.
TransferResult readBlock(FileHandle file, unsigned char* buffer, int size);

// Writes all `count` bytes, or fails: ErrorShortWrite when the system took
// fewer and gave no reason. The count says how many went out before a failure.
// A write that waits (for a stopped reader, say) is cut short by the keyboard
// interrupt, and on POSIX, once it was pressed, one that would wait is not
// begun: ErrorInterrupted either way.
TransferResult writeBlock(FileHandle file, const unsigned char* bytes, int count);

// Closes the file; the standard streams are never closed.
int closeFile(FileHandle file);

// Forces the file's data to the disk.
int flushToDisk(FileHandle file);

// Deletes the entry `name` (a file or a link, never a directory).
int removeFile(std::string_view name);

// Replaces `to` by `from` in one step, so a reader sees the old file or the
// new, and closes `file`, which holds `from` open; on Windows the new file
// takes over the old one's security and attributes. Then checks that `to`, a
// link not followed, is the file that `file` held: the same device and inode
// on POSIX (the file stays open until then, so no other file can take its
// inode), the same volume and file id on Windows. ErrorNotSameFile when it is
// another: something was put under `from` in its place. The caller forces the
// bytes to the disk first, so on POSIX a close that fails after the rename is
// no loss and not reported; on Windows the close comes first, and its failure
// leaves `to` as it was.
int replaceFile(FileHandle file, std::string_view from, std::string_view to);

// Forces the current directory's entries (a rename) to the disk; 0 where the
// system has no such step.
int flushDirectory();

// True when the open file is a terminal or another character device.
bool isTerminal(FileHandle file);

// True when `ch` ends the directory part of a name: '/' everywhere, and on
// Windows also '\\' and the ':' after a drive letter.
bool endsDirectoryPart(char ch);

FileHandle standardInput();
FileHandle standardOutput();

// What a name stands for, without following a symbolic link.
enum class EntryKind {
    Missing,
    PlainFile,   // a file with no other name (one hard link)
    SharedFile,  // a file with more than one hard link
    Link,        // a symbolic link
    Directory,
    Other,  // a device, a pipe, a socket; also an entry that cannot be looked at
};
EntryKind kindOf(std::string_view name);

// True when the user may write to the existing file `name`.
bool mayWriteTo(std::string_view name);

// True unless the directory keeps the process from putting another file in
// place of `name`: a sticky directory lets only the owner of the file or of
// the directory, or a privileged process, replace it.
bool mayReplace(std::string_view name);

// Gives the open file `file` the permission bits of `name`, and its owner and
// group where the process may set them. 0 also when owner or group cannot be
// set; an error only when the permission bits cannot.
int copyPermissions(std::string_view name, FileHandle file);

// Gives the open file `file` exactly the extended attributes of `name`, its
// access control list among them, and drops those `name` does not have.
// False when any of them cannot be read, set or dropped. Where the replace
// itself carries them over (Windows), true at once.
bool copyAttributes(std::string_view name, FileHandle file);

struct DirectoryEntry {
    std::string name;  // plain, without the directory
    bool isDirectory = false;
    // Modification time of what the name finally refers to, in nanoseconds
    // since an epoch of the system's; timeKnown false when it cannot be read.
    std::int64_t modified = 0;
    bool timeKnown = false;
};

struct DirectoryListing {
    std::vector<DirectoryEntry> entries;
    // 0 when the directory was read to its end. ErrorNoSuchFile when no
    // directory has that name, so it holds no entry. Any other number: the
    // directory could not be read to its end, and `entries` are those read
    // before the failure.
    int error = 0;
};

// Every entry of `directory` ("." for the current one), "." and ".." included
// where the system lists them, in the system's order.
DirectoryListing listDirectory(const std::string& directory);

enum class LockResult { Taken, HeldElsewhere, Failed };

// Takes an exclusive lock on the file `name`, created when missing, for the
// rest of the process; the system lets go of it when the process ends or dies.
// A symbolic link under that name, even a dangling one, is Failed: it is
// neither followed nor created through.
LockResult lockForRun(std::string_view name);

// Makes the process safe to run: closed standard streams are held open on a
// null device, a reader that goes away and a file-size limit are failed
// writes, and the keyboard interrupt is noted unless the process was started
// with it ignored.
void prepareProcess();

// True when standard output was closed at the start, so that prepareProcess
// holds it on the null device: what is written to it reaches no one.
bool standardOutputWasClosed();

// Set once the keyboard interrupt was pressed, by the platform's handler only:
// a signal handler, or on Windows the console's control thread, which is why
// it is a lock-free atomic. A flag rather than a call, since every line read
// or written looks at it.
extern std::atomic<bool> interruptFlag;

// True once the keyboard interrupt was pressed.
inline bool interruptRequested() { return interruptFlag.load(std::memory_order_relaxed); }

// Ends the process at once with `exitCode`; open files are not written out.
[[noreturn]] void exitProcess(int exitCode);

}  // namespace nl2veldran
