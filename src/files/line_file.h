// Buffered DOS-style text files read and written line by line. Operations
// never raise: a failure is latched in fileStatus, and while it is set every
// read and every new write (console included) does nothing; opening, closing
// and erasing still go ahead, and closing still hands over what was buffered.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

#include "files/file_status.h"
#include "platform/platform.h"
#include "text/short_text.h"

namespace nl2veldran {

enum class FileState { Closed, Reading, Writing };

// The longest name a line file keeps.
inline constexpr int FileNameCapacity = 79;

// Invariants between operations, checked on entry to each operation below in
// debug builds: the buffer holds bufferSize > 0 bytes; a closed file has no
// handle and nothing buffered or fetched; a file being read has taken at
// most the `end` bytes fetched; a file being written has fetched nothing and
// always room for one more byte, since a full buffer is handed over at once;
// only a file being read may have stopped at a Ctrl-Z.
struct LineFile {
    ShortText<FileNameCapacity> name;  // empty: standard input or output
    bool nameCut = false;              // bind kept only the first characters: the file is never read
    // The directory part that leads to the file, as given with its separator;
    // empty for the current directory. Only lists are read from elsewhere:
    // every file the run writes lies in the current directory.
    std::string directory;
    FileState state = FileState::Closed;
    FailureSide openSide = FailureSide::Read;  // of the last open attempt
    FileHandle handle = NoHandle;              // open while Reading or Writing
    unsigned char* buffer = defaultBuffer;     // bufferSize bytes, never null
    int bufferSize = sizeof defaultBuffer;
    int position = 0;  // next byte to read, or next free cell to write; at most `end` or bufferSize
    int end = 0;       // bytes delivered by the last block fetch, up to a Ctrl-Z among them
    bool stoppedAtCtrlZ = false;  // the data ends at `end`: a Ctrl-Z stands there
    bool isDevice = false;
    bool lineOpen = false;  // characters written since the last line end
    unsigned char defaultBuffer[128] = {};

    LineFile() = default;
    LineFile(const LineFile&) = delete;
    LineFile& operator=(const LineFile&) = delete;
};

// Closes `file` if it is open and records `name`, cut to FileNameCapacity
// characters, and the directory part that leads to it.
void bind(LineFile& file, TextView name, std::string_view directory = {});

// Opens the bound file for reading, in its directory. When no file of the
// exact name exists, the first entry there (in byte order) that equals it
// apart from ASCII case is opened. A cut name, a name with a directory part of
// its own or a NUL byte, or a directory never opens.
void openRead(LineFile& file);

// Opens a working file of this run for reading: by its exact name, never
// through a link.
void openReadBack(LineFile& file);

// Creates the bound file, or empties an existing one, for writing.
void openWrite(LineFile& file);

// Creates the bound file anew for writing, never through a link: an entry of
// that name that is not a directory (left by a killed run, or a link) is
// removed first. A directory of that name is left alone and is a failure.
void openWriteNew(LineFile& file);

// The file's transfers use `buffer` from now on; whatever the old one held is dropped.
void attachBuffer(LineFile& file, unsigned char* buffer, int size);

// Writes what is buffered (even while fileStatus is set) and closes.
void close(LineFile& file);

// Deletes the file of the bound name.
void erase(LineFile& file);

// Hands an output's buffered bytes over and forces them to the disk, so that
// a power cut after this loses none of them.
void forceToDisk(LineFile& file);

// Gives an open output the permission bits of the file `model`, and its owner
// and group where the process may set them.
void copyPermissionsOf(LineFile& file, TextView model);

// Gives an open output exactly the extended attributes of the file `model`,
// its access list among them. False, with nothing latched, when they cannot
// all be carried over.
bool copyAttributesOf(LineFile& file, TextView model);

// Renames the open output over `target` in one step, so a reader of `target`
// sees the old file or the new, closes it, and binds `file` to `target`. A
// `target` that then holds another file than this one (something was put
// under the file's name in its place) is a failure, ErrorNotSameFile. While
// fileStatus is set the file is only closed. The directory entry is then
// forced to the disk; a failure of that step, with the rename done, is not
// latched.
void renameOver(LineFile& file, TextView target);

// Reads the next line into `text`: up to the next CR, which is skipped with an
// LF right after it. A Ctrl-Z or the physical end ends the data and is never
// taken. A longer line yields its first 255 characters and its rest is skipped.
void readLine(LineFile& file, Text& text);

// True when the next byte is a Ctrl-Z or there is none; false while fileStatus is set.
bool atEnd(LineFile& file);

// The read loops' step: reads the next line into `text` unless the data has
// ended or fileStatus is set. False then, and when this read latched a
// failure, so no loop goes on reading from a file that yields no more lines.
bool readNextLine(LineFile& file, Text& text);

// readNextLine for a loop that need not keep the line: `line` looks at the
// line where it stands in the file's buffer, and only a line that reaches
// the buffer's end, or is longer than 255 characters, is copied into `spill`
// first and looked at there. The look is valid up to the next read of `file`
// or change of `spill`.
bool readNextLineView(LineFile& file, TextView& line, Text& spill);

// The bytes of the file's buffer not yet taken, to look ahead in with
// nextBufferedLine; none while fileStatus is set. The look is valid up to
// the next read of `file`.
TextView bufferedBytes(LineFile& file);

// Cuts the first line off `bytes` into `line` when it stands there whole
// with its CR LF and holds at most 255 characters. False otherwise, with
// `bytes` left as it was: readNextLineView then takes the line.
inline bool nextBufferedLine(TextView& bytes, TextView& line) {
    std::size_t limit = bytes.length < 256 ? static_cast<std::size_t>(bytes.length) : 256;
    auto lineEnd = static_cast<const unsigned char*>(std::memchr(bytes.data, '\r', limit));
    if (lineEnd == nullptr || lineEnd + 1 >= bytes.data + bytes.length || lineEnd[1] != '\n') return false;
    line = TextView(bytes.data, static_cast<int>(lineEnd - bytes.data));
    bytes = TextView(lineEnd + 2, bytes.length - line.length - 2);
    return true;
}

// Takes `count` bytes of bufferedBytes, whole lines each.
void takeBuffered(LineFile& file, int count);

// Each writes blanks first when `width` exceeds the characters written.
void writeText(LineFile& file, TextView text, int width);
void writeChar(LineFile& file, unsigned char ch, int width);
void writeNumber(LineFile& file, std::int32_t value, int width);

// Writes CR LF; a terminal gets its buffered bytes at once.
void endLine(LineFile& file);

// writeText with width 0, then endLine: the step of every line the run writes.
void writeLine(LineFile& file, TextView text);

// Writes `lines`, whole lines each with its CR LF, as writeLine would write
// them one by one: the same blocks, a terminal getting each line at once, and
// after a failed hand-over nothing beyond the end of the line it fell in.
void writeLines(LineFile& file, TextView lines);

// A terminal gets its buffered bytes at once; disk files wait for full blocks.
void flushOutput(LineFile& file);

}  // namespace nl2veldran
