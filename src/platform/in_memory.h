// The platform over files held in memory, for tests and fuzzing: one flat
// current directory, standard output captured, and an end of the process that
// hands control back to the harness. The product never links it.
#pragma once

#include <cstddef>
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
// no open handles, nothing captured, no write limit, no lock held, no
// failing directory reads, no hook, the keyboard interrupt not pressed.
void reset();

// Puts a plain file `name` holding `bytes`, in place of any entry of that name.
void putFile(std::string_view name, std::string_view bytes);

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

// Runs `hook` inside the next replaceFile, just before it renames anything
// (`beforeReplace`) or just after it has (`afterReplace`): the very moments a
// test acts in, swapping the file to be renamed or pressing the interrupt.
void beforeReplace(std::function<void()> hook);
void afterReplace(std::function<void()> hook);

// Presses the keyboard interrupt.
void pressInterrupt();

// From now on every listing of the directory yields its first `entriesRead`
// entries (in byte order) and then fails with `error`, as a directory whose
// next block cannot be read.
void failDirectoryReads(std::size_t entriesRead, int error);

}  // namespace nl2veldran::memory
