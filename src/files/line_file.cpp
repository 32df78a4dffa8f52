#include "files/line_file.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <string>

#include "files/console.h"
#include "files/directory_search.h"
#include "text/byte_words.h"
#include "text/line_marks.h"

namespace nl2veldran {

namespace {

constexpr unsigned char CarriageReturn = 13;
constexpr unsigned char LineFeed = 10;
constexpr unsigned char CtrlZ = 26;

void latch(const LineFile& file, int code, FailureSide side) { latchFailure(file.name, code, side); }

// The invariants written at the declaration of LineFile.
[[maybe_unused]] bool holdsItsInvariants(const LineFile& file) {
    if (file.buffer == nullptr || file.bufferSize <= 0) return false;
    if (file.position < 0 || file.end < 0 || file.end > file.bufferSize) return false;
    switch (file.state) {
        case FileState::Closed:
            return file.handle == NoHandle && file.position == 0 && file.end == 0 && !file.stoppedAtCtrlZ;
        case FileState::Reading:
            return file.position <= file.end;
        case FileState::Writing:
            return file.end == 0 && file.position < file.bufferSize && !file.stoppedAtCtrlZ;
    }
    return false;
}

void checkState([[maybe_unused]] const LineFile& file) {
    assert(holdsItsInvariants(file) && "a line file keeps its invariants between operations");
}

std::string boundName(const LineFile& file) { return std::string(file.name.view()); }

std::string textOf(TextView text) {
    return std::string(reinterpret_cast<const char*>(text.data), static_cast<std::size_t>(text.length));
}

// Latches the keyboard interrupt as a failure of `file` once it was pressed,
// so the run stops where it is and the driver ends it. True then.
bool interruptLatched(const LineFile& file, FailureSide side) {
    if (!runInterrupted()) return false;
    latch(file, ErrorInterrupted, side);
    return true;
}

// Hands the buffered bytes of an output to the file system and empties the
// buffer. A failed hand-over loses the block. After the keyboard interrupt
// nothing more goes to a file; the console still hands over its messages, as
// at every end of the run.
void handOver(LineFile& file) {
    if (file.position > 0 && (&file == &console || !interruptLatched(file, FailureSide::Write))) {
        TransferResult written = writeBlock(file.handle, file.buffer, file.position);
        if (written.error != 0) latch(file, written.error, FailureSide::Write);
    }
    file.position = 0;
}

// Refills the buffer of an input once every byte of it is taken. False at the
// end of the data (a Ctrl-Z, the physical end) or on a failure. A Ctrl-Z is
// looked for once per block, not on every line: the block ends for the
// reader where it stands, and nothing behind it is ever fetched.
bool fetchBlock(LineFile& file) {
    if (file.stoppedAtCtrlZ) return false;
    file.position = 0;
    file.end = 0;
    // Asked at every block, so a line that never ends cannot hold the run.
    if (interruptLatched(file, FailureSide::Read)) return false;
    TransferResult got = readBlock(file.handle, file.buffer, file.bufferSize);
    if (got.error != 0) {
        latch(file, got.error, FailureSide::Read);
        return false;
    }
    file.end = got.count;
    const void* ctrlZ = std::memchr(file.buffer, CtrlZ, static_cast<std::size_t>(got.count));
    if (ctrlZ != nullptr) {
        file.end = static_cast<int>(static_cast<const unsigned char*>(ctrlZ) - file.buffer);
        file.stoppedAtCtrlZ = true;
    }
    return file.end > 0;
}

// True when every byte before the end of the data is taken; fetches a block
// when the buffer is used up.
bool dataEnded(LineFile& file) { return file.position == file.end && !fetchBlock(file); }

// The next byte without taking it, or -1 at the end of the data.
int peekByte(LineFile& file) {
    if (dataEnded(file)) return -1;
    return file.buffer[file.position];
}

// Takes the next line into `text`, which is empty: the bytes up to the next
// CR, at most as many as it holds; then the rest of the line and its end.
void takeLine(LineFile& file, Text& text) {
    for (;;) {
        if (dataEnded(file)) return;
        const unsigned char* next = file.buffer + file.position;
        int available = file.end - file.position;
        int room = Text::capacity() - text.length();
        int limit = available < room ? available : room;
        auto lineEnd = static_cast<const unsigned char*>(std::memchr(next, CarriageReturn, static_cast<std::size_t>(limit)));
        int taken = lineEnd == nullptr ? limit : static_cast<int>(lineEnd - next);
        text.append(TextView(next, taken));
        file.position += taken;
        if (lineEnd != nullptr) break;
        if (text.length() == Text::capacity()) {
            // Skip the rest of a longer line, up to its CR.
            for (;;) {
                int byte = peekByte(file);
                if (byte < 0) return;
                if (byte == CarriageReturn) break;
                ++file.position;
            }
            break;
        }
    }
    ++file.position;  // the CR
    if (peekByte(file) == LineFeed) ++file.position;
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

// After a failed hand-over inside writeLines, what writing line by line
// would still have put into the emptied buffer: the rest of the text of the
// line that the block end cut, or the LF of a line cut between its CR and LF;
// nothing for a cut right before a CR or between two lines, and nothing of
// the lines after. `cut` lies after `start` within the lines, which never
// hold a CR but each end with CR LF.
void putRestAfterFailure(LineFile& file, const unsigned char* start, const unsigned char* cut, const unsigned char* end) {
    if (cut - start >= 2 && cut[-2] == CarriageReturn && cut[-1] == LineFeed) return;
    if (cut[-1] == CarriageReturn) {
        putBytes(file, cut, 1);
        return;
    }
    if (cut[0] == CarriageReturn) return;
    auto lineEnd = static_cast<const unsigned char*>(std::memchr(cut, CarriageReturn, static_cast<std::size_t>(end - cut)));
    putBytes(file, cut, static_cast<int>(lineEnd - cut));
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
    if (fileStatus != 0 || interruptLatched(file, FailureSide::Write)) return false;
    if (file.state != FileState::Writing) {
        latch(file, StatusNotOpenForWriting, FailureSide::Write);
        return false;
    }
    return true;
}

bool mayRead(LineFile& file) {
    if (fileStatus != 0 || interruptLatched(file, FailureSide::Read)) return false;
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

// Opens `name` with `open` (for reading, or creating); after the keyboard
// interrupt nothing more is opened or created.
OpenResult openWith(OpenResult (*open)(std::string_view), const std::string& name) {
    if (runInterrupted()) return OpenResult{NoHandle, ErrorInterrupted};
    return open(name);
}

// Nothing buffered, nothing fetched.
void emptyBuffer(LineFile& file) {
    file.position = 0;
    file.end = 0;
    file.stoppedAtCtrlZ = false;
}

void startTransfers(LineFile& file, FileHandle handle, FileState state) {
    file.handle = handle;
    file.state = state;
    emptyBuffer(file);
    file.lineOpen = false;
}

void startWriting(LineFile& file, FileHandle handle) {
    startTransfers(file, handle, FileState::Writing);
    file.isDevice = isTerminal(handle);
}

}  // namespace

void bind(LineFile& file, TextView name, std::string_view directory) {
    checkState(file);
    if (file.state != FileState::Closed) close(file);
    file.name = ShortText<FileNameCapacity>(name);
    file.nameCut = name.length > FileNameCapacity;
    file.directory = directory;
}

void openRead(LineFile& file) {
    checkState(file);
    if (file.state != FileState::Closed) close(file);
    file.openSide = FailureSide::Read;
    if (file.name.length() == 0) {
        startTransfers(file, standardInput(), FileState::Reading);
        return;
    }
    std::string name = boundName(file);
    // A list is opened by its whole name in the directory it was found in: a
    // cut name or one the system would read only up to a NUL byte could open
    // another file, and so could a directory part of the name's own.
    if (file.nameCut || std::any_of(name.begin(), name.end(), endsDirectoryPart) ||
        name.find('\0') != std::string::npos || file.directory.find('\0') != std::string::npos) {
        latch(file, ErrorNoSuchFile, FailureSide::Read);
        return;
    }
    OpenResult opened = openWith(openForReading, file.directory + name);
    if (opened.error == ErrorNoSuchFile) {
        std::string variant = caseVariantOf(file.directory, name);
        if (!variant.empty()) opened = openWith(openForReading, file.directory + variant);
    }
    if (opened.error != 0) {
        latch(file, opened.error, FailureSide::Read);
        return;
    }
    startTransfers(file, opened.handle, FileState::Reading);
}

void openWrite(LineFile& file) {
    checkState(file);
    if (file.state != FileState::Closed) close(file);
    file.openSide = FailureSide::Write;
    if (file.name.length() == 0) {
        startWriting(file, standardOutput());
        return;
    }
    OpenResult created = openWith(createForWriting, boundName(file));
    if (created.error != 0) {
        latch(file, created.error, FailureSide::Write);
        return;
    }
    startWriting(file, created.handle);
}

void openReadBack(LineFile& file) {
    checkState(file);
    if (file.state != FileState::Closed) close(file);
    file.openSide = FailureSide::Read;
    OpenResult opened = openWith(openOwnForReading, boundName(file));
    if (opened.error != 0) {
        latch(file, opened.error, FailureSide::Read);
        return;
    }
    startTransfers(file, opened.handle, FileState::Reading);
}

void openWriteNew(LineFile& file) {
    checkState(file);
    if (file.state != FileState::Closed) close(file);
    file.openSide = FailureSide::Write;
    if (interruptLatched(file, FailureSide::Write)) return;
    std::string name = boundName(file);
    EntryKind kind = kindOf(name);
    if (kind == EntryKind::Directory) {
        latch(file, ErrorIsDirectory, FailureSide::Write);
        return;
    }
    if (kind != EntryKind::Missing) {
        int error = removeFile(name);
        if (error != 0 && error != ErrorNoSuchFile) {
            latch(file, error, FailureSide::Write);
            return;
        }
    }
    // Whatever appears under the name since is not ours: the create then fails.
    OpenResult created = openWith(createExclusively, name);
    if (created.error != 0) {
        latch(file, created.error, FailureSide::Write);
        return;
    }
    startWriting(file, created.handle);
}

void attachBuffer(LineFile& file, unsigned char* buffer, int size) {
    checkState(file);
    file.buffer = buffer;
    file.bufferSize = size;
    emptyBuffer(file);
}

void close(LineFile& file) {
    checkState(file);
    if (file.state == FileState::Closed) {
        latch(file, StatusNotOpen, file.openSide);
        return;
    }
    if (file.state == FileState::Writing) handOver(file);
    int error = closeFile(file.handle);
    if (error != 0) latch(file, error, file.state == FileState::Writing ? FailureSide::Write : FailureSide::Read);
    file.state = FileState::Closed;
    file.handle = NoHandle;
    emptyBuffer(file);
}

void erase(LineFile& file) {
    checkState(file);
    if (interruptLatched(file, FailureSide::Write)) return;
    int error = removeFile(boundName(file));
    if (error != 0) latch(file, error, FailureSide::Write);
}

void forceToDisk(LineFile& file) {
    checkState(file);
    if (!mayWrite(file)) return;
    handOver(file);
    if (fileStatus != 0) return;
    int error = flushToDisk(file.handle);
    if (error != 0) latch(file, error, FailureSide::Write);
}

void copyPermissionsOf(LineFile& file, TextView model) {
    checkState(file);
    if (!mayWrite(file)) return;
    int error = copyPermissions(textOf(model), file.handle);
    if (error != 0) latch(file, error, FailureSide::Write);
}

bool copyAttributesOf(LineFile& file, TextView model) {
    checkState(file);
    return file.state == FileState::Writing && copyAttributes(textOf(model), file.handle);
}

void renameOver(LineFile& file, TextView target) {
    checkState(file);
    // A file whose writes may have been dropped never replaces another.
    if (!mayWrite(file)) {
        if (file.state != FileState::Closed) close(file);
        return;
    }
    handOver(file);
    if (fileStatus != 0) {
        close(file);
        return;
    }
    int error = replaceFile(file.handle, boundName(file), textOf(target));
    file.state = FileState::Closed;
    file.handle = NoHandle;
    emptyBuffer(file);
    // The name went over even when it then held another file than ours.
    if (error == 0 || error == ErrorNotSameFile) file.name = ShortText<FileNameCapacity>(target);
    if (error != 0) {
        latch(file, error, FailureSide::Write);
        return;
    }
    // The new file is in place; a directory that cannot be forced to the disk
    // only makes a power cut in the next moments cost the new name.
    (void)flushDirectory();
}

void readLine(LineFile& file, Text& text) {
    checkState(file);
    setLength(text, 0);
    if (!mayRead(file)) return;
    takeLine(file, text);
}

bool atEnd(LineFile& file) {
    checkState(file);
    if (!mayRead(file)) return false;
    return dataEnded(file);
}

// atEnd, then readLine, with the checks they share made once.
bool readNextLine(LineFile& file, Text& text) {
    checkState(file);
    if (fileStatus != 0) return false;
    if (!mayRead(file)) {
        setLength(text, 0);
        return false;
    }
    if (dataEnded(file)) return false;
    setLength(text, 0);
    takeLine(file, text);
    return fileStatus == 0;
}

// The first CR among the `limit` bytes from `next` in the file's buffer, or
// null. A list's lines are some 60 to 90 bytes long: while 128 bytes lie in
// the buffer they are all looked at (with SSE2) and the first mark is
// chosen without a branch on where it stands, which a search that stops at
// the first hit mispredicts on every other line. Only marks within the
// limit count, so the bytes behind the data decide nothing.
const unsigned char* lineEndWithin(const LineFile& file, const unsigned char* next, std::size_t limit) {
#if defined(__SSE2__)
    if (file.buffer + file.bufferSize - next >= 128) {
        constexpr std::array<unsigned char, 1> LineEnd = {CarriageReturn};
        std::uint64_t low = vectorByteMarksOf(TextView(next, 64), LineEnd)[0];
        std::uint64_t high = vectorByteMarksOf(TextView(next + 64, 64), LineEnd)[0];
        auto first = static_cast<std::size_t>(low != 0 ? lowestBit(low) : 64 + lowestBit(high));
        if (first < 128) return first < limit ? next + first : nullptr;
        if (limit <= 128) return nullptr;
        return static_cast<const unsigned char*>(std::memchr(next + 128, CarriageReturn, limit - 128));
    }
#else
    (void)file;
#endif
    return static_cast<const unsigned char*>(std::memchr(next, CarriageReturn, limit));
}

bool readNextLineView(LineFile& file, TextView& line, Text& spill) {
    checkState(file);
    line = TextView();
    if (fileStatus != 0 || !mayRead(file) || dataEnded(file)) return false;
    const unsigned char* next = file.buffer + file.position;
    const unsigned char* end = file.buffer + file.end;
    // The CR of a line that is not cut stands within 256 bytes; behind it
    // the buffer holds at least the byte that may be its LF, so the line is
    // taken without fetching, which would overwrite it.
    std::size_t limit = std::min<std::size_t>(static_cast<std::size_t>(end - next), Text::capacity() + 1);
    const unsigned char* lineEnd = lineEndWithin(file, next, limit);
    if (lineEnd != nullptr && lineEnd + 1 < end) {
        line = TextView(next, static_cast<int>(lineEnd - next));
        const unsigned char* after = lineEnd + 1;
        if (*after == LineFeed) ++after;
        file.position = static_cast<int>(after - file.buffer);
        return true;
    }
    setLength(spill, 0);
    takeLine(file, spill);
    line = spill;
    return fileStatus == 0;
}

TextView bufferedBytes(LineFile& file) {
    checkState(file);
    if (!mayRead(file)) return TextView();
    return TextView(file.buffer + file.position, file.end - file.position);
}

void takeBuffered(LineFile& file, int count) {
    checkState(file);
    assert(count >= 0 && count <= file.end - file.position && "only bytes looked at are taken");
    file.position += count;
}

void writeText(LineFile& file, TextView text, int width) {
    checkState(file);
    writeField(file, text.data, text.length, width);
}

void writeChar(LineFile& file, unsigned char ch, int width) {
    checkState(file);
    writeField(file, &ch, 1, width);
}

void writeNumber(LineFile& file, std::int32_t value, int width) {
    checkState(file);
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
    checkState(file);
    static const unsigned char lineEnd[2] = {CarriageReturn, LineFeed};
    if (mayWrite(file)) {
        putBytes(file, lineEnd, 2);
        file.lineOpen = false;
    }
    flushOutput(file);
}

void writeLine(LineFile& file, TextView text) {
    checkState(file);
    if (!mayWrite(file)) return;
    // Most lines fit in the buffer with their CR LF and leave room behind
    // them: they are stored at once, without the checks and block hand-over
    // of writeText and endLine.
    if (file.position + text.length + 2 >= file.bufferSize) {
        writeText(file, text, 0);
        endLine(file);
        return;
    }
    unsigned char* cell = file.buffer + file.position;
    moveBytes(cell, text.data, text.length);
    cell[text.length] = CarriageReturn;
    cell[text.length + 1] = LineFeed;
    file.position += text.length + 2;
    file.lineOpen = false;
    if (file.isDevice) handOver(file);
}

void writeLines(LineFile& file, TextView lines) {
    checkState(file);
    const unsigned char* next = lines.data;
    const unsigned char* end = lines.data + lines.length;
    if (file.isDevice) {
        // A terminal gets each line as it is written.
        while (next < end && fileStatus == 0) {
            auto lineEnd = static_cast<const unsigned char*>(
                std::memchr(next, CarriageReturn, static_cast<std::size_t>(end - next)));
            writeLine(file, TextView(next, static_cast<int>(lineEnd - next)));
            next = lineEnd + 2;
        }
        return;
    }
    while (next < end) {
        if (!mayWrite(file)) return;
        int room = file.bufferSize - file.position;
        int count = end - next < room ? static_cast<int>(end - next) : room;
        std::memcpy(file.buffer + file.position, next, static_cast<std::size_t>(count));
        file.position += count;
        next += count;
        file.lineOpen = false;
        if (file.position < file.bufferSize) return;
        handOver(file);
        if (fileStatus != 0 && next < end) {
            putRestAfterFailure(file, lines.data, next, end);
            return;
        }
    }
}

void flushOutput(LineFile& file) {
    checkState(file);
    if (fileStatus == 0 && file.state == FileState::Writing && file.isDevice) handOver(file);
}

}  // namespace nl2veldran
