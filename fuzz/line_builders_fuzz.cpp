// Arbitrary bytes as a list file: read back through a tiny and a full-size
// buffer and compared with a byte-by-byte reader; every line then goes
// through the line builders, the key and the sorted run, whose output is
// compared with a plain model of the run's ordering rules. The files live in
// memory, so an input costs no file of the system.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/line_file.h"
#include "mapline/address_key.h"
#include "mapline/dial_prefix.h"
#include "mapline/sorted_run.h"
#include "nodelist/node_line.h"
#include "platform/in_memory.h"
#include "pointlist/point_line.h"
#include "pointlist/pointlist_scan.h"
#include "state/run_state.h"
#include "text/fields.h"

using namespace nl2veldran;

namespace {

constexpr unsigned char CarriageReturn = 13;
constexpr unsigned char LineFeed = 10;
constexpr unsigned char CtrlZ = 26;
constexpr std::size_t LineCapacity = 255;
constexpr std::size_t RunLineCapacity = 55;
constexpr std::size_t RunKeyCapacity = 11;

void fail(const char* what, const std::string& detail = std::string()) {
    std::fprintf(stderr, "invariant broken: %s %s\n", what, detail.c_str());
    std::abort();
}

std::string readWhole(const char* name) {
    std::optional<std::string> bytes = memory::fileBytes(name);
    if (!bytes) fail("no file", name);
    return *bytes;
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

void openRunFile(const char* name) { openSlot(runSlot, name, SlotMode::Write); }

std::string closeRunFile(const char* name) {
    close(runFile);
    if (fileStatus != 0) fail("writing the run failed", name);
    return readWhole(name);
}

// A node dial prefix is the marker or ends with '#': the text is cut before a
// dash and never reaches 255 before the '#' goes on.
void checkNodePrefix(const Text& prefix) {
    if (equals(prefix, NoDialPrefix)) return;
    if (prefix.length() == 0 || charAt(prefix, prefix.length()) != '#') fail("node dial prefix without '#'", asString(prefix));
}

// Every line through every builder; boss and net taken from the line itself
// so that odd nets and nodes reach the builders too. The four settings of the
// host and hub marks go round from line to line; a line meets the others
// when the fuzzer moves it.
void buildAll(const std::vector<std::string>& lines) {
    openRunFile("built.out");
    for (std::size_t index = 0; index < lines.size(); ++index) {
        Text line = textOf(lines[index]);
        checkNodePrefix(nodeDialPrefix(line));
        checkNodePrefix(nodeDialPrefix(fieldOf(line, 6)));
        pointDialPrefix(line);
        pointDialPrefix(fieldOf(line, 6));
        addressKeyOf(line);
        fieldOf(line, 3);
        BossAddress boss = bossAddressOf(line);
        assign(currentNet, boss.net);
        assign(bossNode, boss.node);
        hostPending = (index & 1) != 0;
        hubPending = (index & 2) != 0;
        makeNodeLine(line);
        if (hostPending || hubPending) fail("makeNodeLine left a flag set");
        makePointLine(line);
        assign(currentNet, slice(line, 1, 4));
        makeNodeLine(line);
        // The run's ordering is judged by runAgainstModel; here short windows
        // keep long inputs cheap.
        flushRun();
    }
    // Each builder call hands exactly one line to the run.
    constexpr std::size_t BuiltPerLine = 3;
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
// Held keys ascend, and a cut key is never greater than the key it was cut
// from, so that entry is found by halving.
void modelInsert(std::vector<ModelEntry>& run, std::vector<std::string>& out, const std::string& line) {
    std::string key = asString(addressKeyOf(textOf(line)));
    auto place = std::upper_bound(run.begin(), run.end(), key,
                                  [](const std::string& uncut, const ModelEntry& held) { return held.key > uncut; });
    run.insert(place, ModelEntry{key.substr(0, RunKeyCapacity), line.substr(0, RunLineCapacity)});
    if (run.size() > static_cast<std::size_t>(RunLimit)) {
        out.push_back(std::move(run.front().line));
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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    memory::reset();
    takeStatus();
    memory::putFile("input.lst", std::string_view(reinterpret_cast<const char*>(data), size));

    std::vector<std::string> expected = modelLines(data, size);
    static unsigned char tinyBuffer[3];
    std::vector<std::string> tiny = readerLines(tinyBuffer, sizeof tinyBuffer, size);
    std::vector<std::string> full = readerLines(listSlot.buffer, SlotBufferSize, size);
    if (tiny != expected) fail("lines through a 3-byte buffer differ from the byte reader");
    if (full != expected) fail("lines through an 8192-byte buffer differ from the byte reader");
    for (const std::string& line : full) {
        if (line.size() > LineCapacity) fail("line longer than 255");
        if (line.find('\r') != std::string::npos) fail("CR inside a line");
        if (line.find('\x1a') != std::string::npos) fail("Ctrl-Z inside a line");
    }

    buildAll(full);
    runAgainstModel(full);
    return 0;
}
