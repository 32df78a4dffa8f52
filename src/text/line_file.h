// Buffered DOS-style text files read and written line by line, the console on
// standard output, and the one latched failure status that all of them share.
// Operations never raise: a failure is stored in fileStatus, and while it is set
// every read and every new write (console included) does nothing; closing
// still hands over what was buffered before.
#pragma once

#include <cstdint>

#include "text/short_text.h"

enum class FileState { Closed, Reading, Writing };

// Which way the failing operation went: opening for reading and reading count
// as Read; creating, writing and closing an output count as Write.
enum class FailureSide { Read, Write };

struct LineFile {
    ShortText<79> name;  // empty: standard input or output
    FileState state = FileState::Closed;
    FailureSide openSide = FailureSide::Read;  // of the last open attempt
    int descriptor = -1;
    unsigned char* buffer = defaultBuffer;
    int bufferSize = sizeof defaultBuffer;
    int position = 0;  // next byte to read, or next free cell to write
    int end = 0;       // bytes delivered by the last block fetch
    bool isDevice = false;
    bool lineOpen = false;  // characters written since the last line end
    unsigned char defaultBuffer[128] = {};

    LineFile() = default;
    LineFile(const LineFile&) = delete;
    LineFile& operator=(const LineFile&) = delete;
};

// Codes of our own, beside the file system's error numbers.
constexpr std::int16_t StatusShortWrite = 1001;
constexpr std::int16_t StatusNotOpen = 1002;
constexpr std::int16_t StatusNotOpenForReading = 1003;
constexpr std::int16_t StatusNotOpenForWriting = 1004;

// The latched status: 0, or the code of a failure since the last takeStatus.
extern std::int16_t fileStatus;

// The bound name and side of the operation that latched fileStatus; only
// meaningful while fileStatus is set.
struct LatchedFailure {
    ShortText<79> name;
    FailureSide side = FailureSide::Read;
};
extern LatchedFailure latchedFailure;

// Returns fileStatus and clears it.
std::int16_t takeStatus();

// Standard output, open for writing from openConsole until endProcess.
extern LineFile console;

// Opens the console on standard output and arranges that a keyboard interrupt
// ends the process with code 255 at the next file operation.
void openConsole();

// Hands the console's buffered bytes to standard output and ends the process.
// Other open files are not written out.
[[noreturn]] void endProcess(int exitCode);

// Closes `file` if it is open and records `name`, cut to 79 characters.
void bind(LineFile& file, TextView name);

// Opens the bound file for reading. When no file of the exact name exists, the
// first directory entry (in byte order) that equals it apart from ASCII case is
// opened. A name with '/' or a directory never opens.
void openRead(LineFile& file);

// Creates the bound file, or empties an existing one, for writing.
void openWrite(LineFile& file);

// The file's transfers use `buffer` from now on; whatever the old one held is dropped.
void attachBuffer(LineFile& file, unsigned char* buffer, int size);

// Writes what is buffered (even while fileStatus is set) and closes.
void close(LineFile& file);

// Deletes the file of the bound name.
void erase(LineFile& file);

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

// Each writes blanks first when `width` exceeds the characters written.
void writeText(LineFile& file, TextView text, int width);
void writeChar(LineFile& file, unsigned char ch, int width);
void writeNumber(LineFile& file, std::int32_t value, int width);

// Writes CR LF; a terminal gets its buffered bytes at once.
void endLine(LineFile& file);

// A terminal gets its buffered bytes at once; disk files wait for full blocks.
void flushOutput(LineFile& file);
