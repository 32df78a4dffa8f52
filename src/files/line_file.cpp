#include "files/line_file.h"

#include <algorithm>
#include <string>

#include "files/console.h"
#include "files/directory_search.h"

namespace nl2veldran {

namespace {

constexpr unsigned char CarriageReturn = 13;
constexpr unsigned char LineFeed = 10;
constexpr unsigned char CtrlZ = 26;

void latch(const LineFile& file, int code, FailureSide side) { latchFailure(file.name, code, side); }

std::string boundName(const LineFile& file) { return std::string(file.name.view()); }

std::string textOf(TextView text) {
    return std::string(reinterpret_cast<const char*>(text.data), static_cast<std::size_t>(text.length));
}

// Hands the buffered bytes of an output to the file system and empties the
// buffer. A failed hand-over loses the block.
void handOver(LineFile& file) {
    int done = 0;
    while (done < file.position) {
        TransferResult written = writeBlock(file.handle, file.buffer + done, file.position - done);
        done += written.count;
        if (written.error == ErrorInterrupted) {
            honourInterrupt();
            continue;
        }
        if (written.error != 0) {
            latch(file, written.error, FailureSide::Write);
            break;
        }
    }
    file.position = 0;
}

// Refills the buffer of an input. False at the physical end or on a failure.
bool fetchBlock(LineFile& file) {
    file.position = 0;
    file.end = 0;
    for (;;) {
        TransferResult got = readBlock(file.handle, file.buffer, file.bufferSize);
        if (got.error == ErrorInterrupted) {
            honourInterrupt();
            continue;
        }
        if (got.error != 0) {
            latch(file, got.error, FailureSide::Read);
            return false;
        }
        file.end = got.count;
        return got.count > 0;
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

// Opens `name` for reading, waiting out an interrupted open unless the run is
// to end.
OpenResult openExisting(const std::string& name) {
    for (;;) {
        OpenResult opened = openForReading(name);
        if (opened.error != ErrorInterrupted) return opened;
        honourInterrupt();
    }
}

void startTransfers(LineFile& file, FileHandle handle, FileState state) {
    file.handle = handle;
    file.state = state;
    file.position = 0;
    file.end = 0;
    file.lineOpen = false;
}

void startWriting(LineFile& file, FileHandle handle) {
    startTransfers(file, handle, FileState::Writing);
    file.isDevice = isTerminal(handle);
}

// Creates `name` with `create`, waiting out an interrupted call unless the
// run is to end.
OpenResult createWith(OpenResult (*create)(std::string_view), const std::string& name) {
    for (;;) {
        OpenResult created = create(name);
        if (created.error != ErrorInterrupted) return created;
        honourInterrupt();
    }
}

}  // namespace

void bind(LineFile& file, TextView name) {
    if (file.state != FileState::Closed) close(file);
    file.name = ShortText<79>(name);
}

void openRead(LineFile& file) {
    honourInterrupt();
    if (file.state != FileState::Closed) close(file);
    file.openSide = FailureSide::Read;
    if (file.name.length() == 0) {
        startTransfers(file, standardInput(), FileState::Reading);
        return;
    }
    std::string name = boundName(file);
    // Lists are opened in the current directory only, and by the whole name:
    // the system would read a name only up to a NUL byte.
    if (std::any_of(name.begin(), name.end(), endsDirectoryPart) || name.find('\0') != std::string::npos) {
        latch(file, ErrorNoSuchFile, FailureSide::Read);
        return;
    }
    OpenResult opened = openExisting(name);
    if (opened.error == ErrorNoSuchFile) {
        std::string variant = caseVariantOf(name);
        if (!variant.empty()) opened = openExisting(variant);
    }
    if (opened.error != 0) {
        latch(file, opened.error, FailureSide::Read);
        return;
    }
    startTransfers(file, opened.handle, FileState::Reading);
}

void openWrite(LineFile& file) {
    honourInterrupt();
    if (file.state != FileState::Closed) close(file);
    file.openSide = FailureSide::Write;
    if (file.name.length() == 0) {
        startWriting(file, standardOutput());
        return;
    }
    OpenResult created = createWith(createForWriting, boundName(file));
    if (created.error != 0) {
        latch(file, created.error, FailureSide::Write);
        return;
    }
    startWriting(file, created.handle);
}

void openWriteNew(LineFile& file) {
    honourInterrupt();
    if (file.state != FileState::Closed) close(file);
    file.openSide = FailureSide::Write;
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
    OpenResult created = createWith(createExclusively, name);
    if (created.error != 0) {
        latch(file, created.error, FailureSide::Write);
        return;
    }
    startWriting(file, created.handle);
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
    int error = closeFile(file.handle);
    if (error != 0) latch(file, error, file.state == FileState::Writing ? FailureSide::Write : FailureSide::Read);
    file.state = FileState::Closed;
    file.handle = NoHandle;
    file.position = 0;
    file.end = 0;
}

void erase(LineFile& file) {
    honourInterrupt();
    int error = removeFile(boundName(file));
    if (error != 0) latch(file, error, FailureSide::Write);
}

void forceToDisk(LineFile& file) {
    if (!mayWrite(file)) return;
    handOver(file);
    if (fileStatus != 0) return;
    for (;;) {
        int error = flushToDisk(file.handle);
        if (error == ErrorInterrupted) {
            honourInterrupt();
            continue;
        }
        if (error != 0) latch(file, error, FailureSide::Write);
        return;
    }
}

void copyPermissionsOf(LineFile& file, TextView model) {
    if (!mayWrite(file)) return;
    int error = copyPermissions(textOf(model), file.handle);
    if (error != 0) latch(file, error, FailureSide::Write);
}

void renameOver(LineFile& file, TextView target) {
    honourInterrupt();
    if (file.state != FileState::Closed) close(file);
    // A file whose writes may have been dropped never replaces another.
    if (fileStatus != 0) return;
    int error = replaceFile(boundName(file), textOf(target));
    if (error != 0) {
        latch(file, error, FailureSide::Write);
        return;
    }
    file.name = ShortText<79>(target);
    // The new file is in place; a directory that cannot be forced to the disk
    // only makes a power cut in the next moments cost the new name.
    (void)flushDirectory();
}

void readLine(LineFile& file, Text& text) {
    setLength(text, 0);
    if (!mayRead(file)) return;
    for (;;) {
        if (file.position == file.end && !fetchBlock(file)) break;
        const unsigned char* next = file.buffer + file.position;
        int available = file.end - file.position;
        int room = Text::capacity() - text.length();
        int limit = available < room ? available : room;
        int taken = bytesBefore(next, limit, CarriageReturn);
        taken = bytesBefore(next, taken, CtrlZ);
        text.append(TextView(next, taken));
        file.position += taken;
        if (taken < limit || text.length() == Text::capacity()) break;
    }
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

}  // namespace nl2veldran
