// The platform over files held in memory, for tests and fuzzing: a current
// directory and directories in it, standard output captured, and an end of the process that
// hands control back to the harness. The product never links it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace nl2veldran::memory {

// Thrown by exitProcess in place of ending the process. Only a harness
// catches it; the converter has no handler of its own.
struct ProcessExit {
    int exitCode;
};

// Back to a fresh process in an empty directory: no files but "." and "..",
// no open handles, nothing captured, standard output open and taking all, no
// write limit, no lock held, no failing directory reads, no fault, no hook,
// no events, the keyboard interrupt not pressed, every file writable and
// replaceable, every time known.
void reset();

// Puts a plain file `name` holding `bytes`, in place of any entry of that
// name. A name with a '/' lies in a directory, which is put when missing.
void putFile(std::string_view name, std::string_view bytes);

// Puts an empty directory `name`, and the directories it lies in.
void putDirectory(std::string_view name);

// Puts an empty file `name` that stands for a terminal: isTerminal holds for
// it, and kindOf says it is a device (Other).
void putTerminal(std::string_view name);

// Gives the entry `name` the modification time `nanoseconds`; every change
// of a file gives it a time later than any before.
void setModified(std::string_view name, std::int64_t nanoseconds);

// From now on a listing says that the time of `name` cannot be read.
void forgetModified(std::string_view name);

// The user may not write `name`: mayWriteTo is false for it, and opening it
// for writing fails with EACCES.
void makeReadOnly(std::string_view name);

// From now on mayReplace is false and a rename over an existing file fails
// with EPERM, as in a sticky directory where the file and the directory
// belong to others.
void refuseReplace();

// The bytes of the plain file `name`, or nothing when there is none.
std::optional<std::string> fileBytes(std::string_view name);

// The names of the plain files, in byte order.
std::vector<std::string> fileNames();

// Everything written to standard output since the last reset.
const std::string& standardOutputBytes();

// How many bytes the writes to files have stored since the last reset.
std::size_t bytesWritten();

// From now on the writes to files store at most `bytes` more between them; a
// write that finds no room stores what fits and fails as on a full disk.
void limitWrites(std::size_t bytes);

// From now on standard output takes at most `bytes` more, and a write that
// finds no room takes what fits and fails with `error` (not 0), as a pipe
// whose reader went away (EPIPE) or a full disk (ENOSPC).
void failStandardOutput(std::size_t bytes, int error);

// Standard output was closed when the process started: standardOutputWasClosed
// holds, and what is written to it goes nowhere.
void closeStandardOutput();

// Runs `hook` inside the next replaceFile, just before it renames anything
// (`beforeReplace`) or just after it has (`afterReplace`): the very moments a
// test acts in, swapping the file to be renamed or pressing the interrupt.
void beforeReplace(std::function<void()> hook);
void afterReplace(std::function<void()> hook);

// Presses the keyboard interrupt.
void pressInterrupt();

// From now on every listing of a directory yields its first `entriesRead`
// entries (in byte order), or all when it holds fewer, and then fails with
// `error`, as a directory whose next block cannot be read.
void failDirectoryReads(std::size_t entriesRead, int error);

// The calls of the seam that a test can make fail, each counted on its own.
enum class Call {
    OpenForReading,  // openForReading and openOwnForReading
    Create,          // createForWriting and createExclusively
    Read,            // readBlock of a file
    Write,           // writeBlock to a file
    Close,           // closeFile of a file, and the close inside replaceFile
    FlushToDisk,
    Remove,
    Replace,
    FlushDirectory,
    CopyPermissions,
    CopyAttributes,
    ListDirectory,
    Lock,
};

// The `nth` call of `kind` from now on (1: the next one) fails with `error`
// (not 0), as the system's call would: a failing write stores the first half of its
// bytes and reports them, a failing close still closes, a failing replace
// renames nothing but closes, a failing listing yields no entry, a failing
// copy of the attributes is false, a failing lock is Failed. ErrorInterrupted
// presses the keyboard interrupt as well, as the interrupt that cut the call
// short. Faults add up; each acts once.
void failCall(Call kind, std::size_t nth, int error);

// The `nth` block read from now on delivers only half of what it would (at
// least one byte when there is one), without an error, as a pipe or a network
// file may.
void shortenRead(std::size_t nth);

// What was done to files since the last reset, in order, one text each:
// "open NAME", "create NAME", "read NAME", "write NAME", "flush NAME",
// "close NAME", "remove NAME", "rename FROM TO", "flush directory",
// "copy permissions NAME", "copy attributes NAME", "list DIRECTORY",
// "lock NAME", with " failed" appended to a call that failed. NAME is the
// name a handle was opened by; the standard streams are left out.
const std::vector<std::string>& events();

}  // namespace nl2veldran::memory
