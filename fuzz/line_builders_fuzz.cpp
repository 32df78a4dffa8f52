// Arbitrary bytes as a list file: read back through a tiny and a full-size
// buffer and compared with a byte-by-byte reader; every line then goes
// through the line builders, the key and the sorted run, whose output is
// compared with a plain model of the run's ordering rules.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/run_state.h"
#include "nodelist/node_line.h"
#include "nodelist/region_scan.h"
#include "order/address_key.h"
#include "order/sorted_run.h"
#include "pointlist/point_line.h"
#include "pointlist/pointlist_scan.h"
#include "text/fields.h"
#include "text/line_file.h"

namespace {

constexpr unsigned char CarriageReturn = 13;
constexpr unsigned char LineFeed = 10;
constexpr unsigned char CtrlZ = 26;
constexpr std::size_t LineCapacity = 255;
constexpr std::size_t RunLineCapacity = 55;
constexpr std::size_t RunKeyCapacity = 11;

char workDirectory[] = "/tmp/nl2veldran-fuzz-lines-XXXXXX";
int workDirectoryFd = -1;
int startDirectoryFd = -1;

void fail(const char* what, const std::string& detail = std::string()) {
    std::fprintf(stderr, "invariant broken: %s %s\n", what, detail.c_str());
    std::abort();
}

void removeWorkFiles() {
    for (const char* name : {"input.lst", "built.out", "run.out"}) {
        std::string path = std::string(workDirectory) + "/" + name;
        ::unlink(path.c_str());
    }
    ::rmdir(workDirectory);
}

void writeWhole(const char* name, const std::uint8_t* data, std::size_t size) {
    int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) fail("cannot create", name);
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) fail("cannot write", name);
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

std::string readWhole(const char* name) {
    std::string bytes;
    int fd = ::open(name, O_RDONLY);
    if (fd < 0) fail("cannot open", name);
    char block[8192];
    ssize_t n;
    while ((n = ::read(fd, block, sizeof block)) > 0) bytes.append(block, static_cast<std::size_t>(n));
    ::close(fd);
    return bytes;
}

Text textOf(const std::string& bytes) { return Text(TextView(std::string_view(bytes))); }

std::string asString(TextView text) {
    return std::string(reinterpret_cast<const char*>(text.data), static_cast<std::size_t>(text.length));
}

// The reading rules one byte at a time, with no buffer to get wrong.
std::vector<std::string> modelLines(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> lines;
    std::size_t p = 0;
    while (p < size && data[p] != CtrlZ) {
        std::string line;
        while (p < size && data[p] != CarriageReturn && data[p] != CtrlZ && line.size() < LineCapacity) {
            line.push_back(static_cast<char>(data[p++]));
        }
        while (p < size && data[p] != CtrlZ) {
            if (data[p++] == CarriageReturn) {
                if (p < size && data[p] == LineFeed) ++p;
                break;
            }
        }
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> readerLines(unsigned char* buffer, int bufferSize, std::size_t inputSize) {
    static LineFile list;
    bind(list, "input.lst");
    openRead(list);
    attachBuffer(list, buffer, bufferSize);
    if (fileStatus != 0) fail("open of the input failed");
    std::vector<std::string> lines;
    Text line;
    while (!atEnd(list)) {
        readLine(list, line);
        if (fileStatus != 0) fail("read of a plain file failed");
        lines.push_back(asString(line));
        // Every line takes at least one byte, so a loop past this bound spins.
        if (lines.size() > inputSize + 1) fail("reader does not come to an end");
    }
    if (fileStatus != 0) fail("end test of a plain file failed");
    close(list);
    return lines;
}

// Splits a written working file at CR LF, checking that every CR has its LF
// and that nothing follows the last line end.
std::vector<std::string> writtenLines(const std::string& bytes, const char* which) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t cr = bytes.find('\r', start);
        if (cr == std::string::npos || cr + 1 >= bytes.size() || bytes[cr + 1] != '\n') {
            fail("line without CR LF in", which);
        }
        std::string line = bytes.substr(start, cr - start);
        if (line.size() > RunLineCapacity) fail("line longer than 55 in", which);
        lines.push_back(line);
        start = cr + 2;
    }
    return lines;
}

void openRunFile(const char* name) {
    bind(runFile, name);
    openWrite(runFile);
    attachBuffer(runFile, runBuffer, SlotBufferSize);
}

std::string closeRunFile(const char* name) {
    close(runFile);
    if (fileStatus != 0) fail("writing the run failed", name);
    return readWhole(name);
}

// A node dial prefix is the marker or ends with '#': the text is cut before a
// dash and never reaches 255 before the '#' goes on.
void checkNodePrefix(const Text& prefix) {
    if (equals(prefix, NoDialPrefix)) return;
    if (prefix.length() == 0 || prefix.cell(prefix.length()) != '#') fail("node dial prefix without '#'", asString(prefix));
}

// Every line through every builder; boss and net taken from the line itself
// so that odd nets and nodes reach the builders too.
void buildAll(const std::vector<std::string>& lines) {
    openRunFile("built.out");
    for (const std::string& bytes : lines) {
        Text line = textOf(bytes);
        checkNodePrefix(nodeDialPrefix(line));
        checkNodePrefix(nodeDialPrefix(fieldOf(line, 6)));
        pointDialPrefix(line);
        pointDialPrefix(fieldOf(line, 6));
        addressKeyOf(line);
        netNameOf(line);
        BossAddress boss = bossAddressOf(line);
        assign(currentNet, boss.net);
        assign(bossNode, boss.node);
        for (int flags = 0; flags < 4; ++flags) {
            hostPending = (flags & 1) != 0;
            hubPending = (flags & 2) != 0;
            makeNodeLine(line);
            if (hostPending || hubPending) fail("makeNodeLine left a flag set");
        }
        makePointLine(line);
        assign(currentNet, slice(line, 1, 4));
        makeNodeLine(line);
        // The run's ordering is judged by runAgainstModel; here short windows
        // keep long inputs cheap.
        flushRun();
    }
    // Each builder call hands exactly one line to the run.
    constexpr std::size_t BuiltPerLine = 6;
    if (writtenLines(closeRunFile("built.out"), "built.out").size() != BuiltPerLine * lines.size()) {
        fail("the builders wrote a different number of lines");
    }
}

struct ModelEntry {
    std::string key;  // cut to 11, as the run stores it
    std::string line;  // cut to 55
};

// The run's contract: a new line goes before the first held entry whose key is
// greater than its uncut key; past RunLimit entries the head goes out early.
void modelInsert(std::vector<ModelEntry>& run, std::vector<std::string>& out, const std::string& line) {
    std::string key = asString(addressKeyOf(textOf(line)));
    std::size_t place = 0;
    while (place < run.size() && run[place].key.compare(key) <= 0) ++place;
    run.insert(run.begin() + static_cast<std::ptrdiff_t>(place),
               ModelEntry{key.substr(0, RunKeyCapacity), line.substr(0, RunLineCapacity)});
    if (run.size() > static_cast<std::size_t>(RunLimit)) {
        out.push_back(run.front().line);
        run.erase(run.begin());
    }
}

void modelFlush(std::vector<ModelEntry>& run, std::vector<std::string>& out) {
    for (const ModelEntry& entry : run) out.push_back(entry.line);
    run.clear();
}

// The raw lines straight into the run, a window closing at every line that
// starts with 'H', as a new host or boss closes one in the scans.
void runAgainstModel(const std::vector<std::string>& lines) {
    std::vector<ModelEntry> model;
    std::vector<std::string> expected;
    openRunFile("run.out");
    for (const std::string& line : lines) {
        if (!line.empty() && line[0] == 'H') {
            flushRun();
            modelFlush(model, expected);
        }
        insertEntry(textOf(line));
        modelInsert(model, expected, line);
        if (sortedRun.count != model.size()) fail("run holds a different number of entries");
    }
    flushRun();
    modelFlush(model, expected);
    if (sortedRun.count != 0 || sortedRun.head != nullptr) fail("flushRun left entries");
    std::vector<std::string> written = writtenLines(closeRunFile("run.out"), "run.out");
    if (written != expected) fail("run output differs from the model");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (::mkdtemp(workDirectory) == nullptr) fail("cannot make a work directory");
    workDirectoryFd = ::open(workDirectory, O_RDONLY | O_DIRECTORY);
    startDirectoryFd = ::open(".", O_RDONLY | O_DIRECTORY);
    if (workDirectoryFd < 0 || startDirectoryFd < 0) fail("cannot open the directories");
    std::atexit(removeWorkFiles);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Lists are opened by plain name only, so the input lives in our own
    // directory; the fuzzer's own files stay where it was started.
    if (::fchdir(workDirectoryFd) != 0) fail("cannot enter the work directory");
    takeStatus();
    writeWhole("input.lst", data, size);

    std::vector<std::string> expected = modelLines(data, size);
    static unsigned char tinyBuffer[3];
    std::vector<std::string> tiny = readerLines(tinyBuffer, sizeof tinyBuffer, size);
    std::vector<std::string> full = readerLines(listBuffer, SlotBufferSize, size);
    if (tiny != expected) fail("lines through a 3-byte buffer differ from the byte reader");
    if (full != expected) fail("lines through an 8192-byte buffer differ from the byte reader");
    for (const std::string& line : full) {
        if (line.size() > LineCapacity) fail("line longer than 255");
        if (line.find('\r') != std::string::npos) fail("CR inside a line");
        if (line.find('\x1a') != std::string::npos) fail("Ctrl-Z inside a line");
    }

    buildAll(full);
    runAgainstModel(full);
    if (::fchdir(startDirectoryFd) != 0) fail("cannot leave the work directory");
    return 0;
}
