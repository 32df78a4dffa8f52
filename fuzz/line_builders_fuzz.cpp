// Arbitrary bytes as a list file: read back through a tiny and a full-size
// buffer and compared with a byte-by-byte reader; every line then goes
// through the line builders, the key and the sorted run, whose output is
// compared with a plain model of the run's ordering rules; the bytes are
// also cut into keyed lines as the merge does it. The files live in
// memory, so an input costs no file of the system.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/line_file.h"
#include "order/address_key.h"
#include "mapline/dial_prefix.h"
#include "mapline/map_line.h"
#include "order/sorted_run.h"
#include "nodelist/node_line.h"
#include "platform/in_memory.h"
#include "pointlist/point_line.h"
#include "pointlist/pointlist_scan.h"
#include "state/run_state.h"
#include "text/fields.h"
#include "text/line_marks.h"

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
        lines.push_back(std::move(line));
    }
    return lines;
}

// Reads the input through `buffer` and compares each line with the byte
// reader's as it comes, so that no line is copied.
void checkReader(unsigned char* buffer, int bufferSize, const std::vector<std::string>& expected, const char* which) {
    static LineFile list;
    bind(list, "input.lst");
    openRead(list);
    attachBuffer(list, buffer, bufferSize);
    if (fileStatus != 0) fail("open of the input failed");
    Text line;
    std::size_t count = 0;
    while (!atEnd(list)) {
        readLine(list, line);
        if (fileStatus != 0) fail("read of a plain file failed");
        // Also the bound of a reader that would never come to an end.
        if (count == expected.size()) fail("more lines than the byte reader's through", which);
        if (!equals(line, TextView(expected[count]))) fail("a line differs from the byte reader's through", which);
        ++count;
    }
    if (fileStatus != 0) fail("end test of a plain file failed");
    if (count != expected.size()) fail("fewer lines than the byte reader's through", which);
    close(list);

    // Lines looked at in the buffer where they stand.
    openRead(list);
    attachBuffer(list, buffer, bufferSize);
    TextView view;
    static Text spill;
    count = 0;
    while (readNextLineView(list, view, spill)) {
        if (count == expected.size()) fail("more lines looked at than the byte reader's through", which);
        if (!equals(view, TextView(expected[count]))) fail("a line looked at differs from the byte reader's through", which);
        ++count;
    }
    if (fileStatus != 0) fail("looking at the lines of a plain file failed");
    if (count != expected.size()) fail("fewer lines looked at than the byte reader's through", which);
    close(list);
}

// Every fast path gives what its plain reference gives: the marks of the
// line, its split, both dial-prefix rules and the key.
void checkFastPaths(const Text& line) {
    LineMarks marks = portableLineMarksOf(line);
    LineMarks fast = lineMarksOf(line);
    if (marks.commas != fast.commas || marks.dashes != fast.dashes || marks.odd != fast.odd ||
        marks.covered != fast.covered) {
        fail("the marks of a line differ from the portable ones", asString(line));
    }
    EntrySplit split = splitEntryLine(line);
    if (!equals(split.fields.phone, fieldOf(line, 6)) || !equals(split.fields.location, fieldOf(line, 4)) ||
        !equals(split.fields.number, fieldOf(line, 2))) {
        fail("the split differs from the field rule", asString(line));
    }
    EntrySplit plainSplit = plainSplitOf(line);
    for (const EntrySplit& other : {split, splitAnyEntryLine(line)}) {
        if (!equals(other.fields.phone, plainSplit.fields.phone) ||
            !equals(other.fields.location, plainSplit.fields.location) ||
            !equals(other.fields.number, plainSplit.fields.number) || other.phone.known != plainSplit.phone.known ||
            other.phone.dashes != plainSplit.phone.dashes || other.phone.holdsAt != plainSplit.phone.holdsAt ||
            other.fieldsHoldOpening != plainSplit.fieldsHoldOpening) {
            fail("the split's fields or marks differ from the byte-by-byte split", asString(line));
        }
    }
    for (TextView phone : {TextView(line), split.fields.phone}) {
        Text node = stepwiseNodeDialPrefix(Text(phone));
        Text point = stepwisePointDialPrefix(Text(phone));
        if (!equals(nodeDialPrefix(phone), node)) fail("node dial prefix differs from the stepwise rule", asString(phone));
        if (!equals(pointDialPrefix(phone), point)) fail("point dial prefix differs from the stepwise rule", asString(phone));
    }
    if (!equals(nodeDialPrefix(split.fields.phone, split.phone), stepwiseNodeDialPrefix(Text(split.fields.phone))) ||
        !equals(pointDialPrefix(split.fields.phone, split.phone), stepwisePointDialPrefix(Text(split.fields.phone)))) {
        fail("a dial prefix from the split's marks differs from the stepwise rule", asString(line));
    }
    Text plainKey = plainAddressKeyOf(line);
    if (!equals(addressKeyOf(line), plainKey) || !equals(markedAddressKeyOf(line), plainKey)) {
        fail("the key differs from the plain key", asString(line));
    }

    // The point list's classification and boss address read in place.
    PointListLine kind = classifyPointListLine(line);
    PointListLine plainKind = plainClassifyPointListLine(line);
    if (kind.kind != plainKind.kind || kind.entry.data != plainKind.entry.data ||
        kind.entry.length != plainKind.entry.length) {
        fail("the classification differs from the plain one", asString(line));
    }
    BossView bossView = bossAddressViewOf(line);
    BossAddress boss = bossAddressOf(line);
    if (bossView.known && (!equals(bossView.net, boss.net) || !equals(bossView.node, boss.node))) {
        fail("the boss address looked at differs from the one taken apart", asString(line));
    }

    // The run's keys order as their texts cut to 11: the line's key against
    // keys made of the line's own bytes.
    RunKey lineKey = runKeyOf(plainKey);
    if (!equals(keyText(lineKey), sliceView(plainKey, 1, 11))) fail("a run key keeps another text", asString(line));
    for (int from = 1; from <= line.length(); from += 7) {
        Text other(sliceView(line, from, 1 + from % 13));
        bool after = compare(sliceView(plainKey, 1, 11), sliceView(other, 1, 11)) == Order::Greater;
        if (keyAfter(lineKey, runKeyOf(other)) != after) fail("run keys order unlike their texts", asString(line));
    }

    // Read where they stand in the line, with the rest of its cells behind them.
    const unsigned char* cellsEnd = TextView(line).data + Text::capacity();
    DialPrefix node;
    DialPrefix point;
    putNodeDialPrefix(node, split.fields.phone, split.phone, cellsEnd);
    putPointDialPrefix(point, split.fields.phone, split.phone, cellsEnd);
    if (!equals(node, stepwiseNodeDialPrefix(Text(split.fields.phone))) ||
        !equals(point, stepwisePointDialPrefix(Text(split.fields.phone)))) {
        fail("a dial prefix read in its line differs from the stepwise rule", asString(line));
    }
    Text head(fieldOf(line, 3));
    MapLineParts parts{node, split.fields.location, head, split.fields.number, ")B", cellsEnd};
    MapLineBytes built;
    Text plain = plainMapLineOf(parts);
    if (buildMapLine(parts, built) ? !equals(built, plain) : plain.length() != Text::capacity()) {
        fail("the map line joined at once differs from the plain join", asString(line));
    }
    Text start;
    TextView net = sliceView(split.fields.location, 1, 4);
    if (keyStartOfNet(net, start)) {
        Text inLine;
        Text ofParts;
        bool madeInLine = addressKeyOfNode(start, split.fields.number, inLine, cellsEnd);
        bool madeOfParts = addressKeyOfParts(net, split.fields.number, ofParts);
        if (madeInLine != madeOfParts || (madeInLine && !equals(inLine, ofParts))) {
            fail("the key of a node read in its line differs from the key of its parts", asString(line));
        }
        RunKey inWords;
        if (runKeyOfNode(start, split.fields.number, inWords, cellsEnd)) {
            RunKey reference = runKeyOf(inLine);
            if (!madeInLine || std::memcmp(inWords.bytes, reference.bytes, sizeof inWords.bytes) != 0) {
                fail("the run key of a node made in words differs from the key of its text", asString(line));
            }
        }
    }
}

// Checks that every CR of a written working file has its LF, that nothing
// follows the last line end and that no line is longer than 55; the number of
// lines.
std::size_t countWrittenLines(const std::string& bytes, const char* which) {
    std::size_t lines = 0;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t cr = bytes.find('\r', start);
        if (cr == std::string::npos || cr + 1 >= bytes.size() || bytes[cr + 1] != '\n') {
            fail("line without CR LF in", which);
        }
        if (cr - start > RunLineCapacity) fail("line longer than 55 in", which);
        ++lines;
        start = cr + 2;
    }
    return lines;
}

void openRunFile(const char* name) { openSlot(runFile, name, SlotMode::Write); }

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
        checkFastPaths(line);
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
        makeBossParts();
        makePointLine(line);
        assign(currentNet, slice(line, 1, 4));
        makeNodeLine(line);
        // The run's ordering is judged by runAgainstModel; here short windows
        // keep long inputs cheap.
        flushRun();
    }
    // Each builder call hands exactly one line to the run.
    constexpr std::size_t BuiltPerLine = 3;
    if (countWrittenLines(closeRunFile("built.out"), "built.out") != BuiltPerLine * lines.size()) {
        fail("the builders wrote a different number of lines");
    }
}

struct ModelEntry {
    std::string key;        // cut to 11, as the run stores it
    std::string_view line;  // cut to 55, a look into the line read
};

// The run's contract: a new line goes before the first held entry whose key is
// greater than its uncut key; past RunLimit entries the head goes out early.
// Held keys ascend, and a cut key is never greater than the key it was cut
// from, so that entry is found by halving.
void modelInsert(std::vector<ModelEntry>& run, std::string& out, std::string_view line) {
    Text key = addressKeyOf(Text(TextView(line)));
    std::string_view uncut = key.view();
    auto place = std::upper_bound(run.begin(), run.end(), uncut,
                                  [](std::string_view k, const ModelEntry& held) { return held.key > k; });
    run.insert(place, ModelEntry{std::string(uncut.substr(0, RunKeyCapacity)), line.substr(0, RunLineCapacity)});
    if (run.size() > static_cast<std::size_t>(RunLimit)) {
        out.append(run.front().line).append("\r\n");
        run.erase(run.begin());
    }
}

void modelFlush(std::vector<ModelEntry>& run, std::string& out) {
    for (const ModelEntry& entry : run) out.append(entry.line).append("\r\n");
    run.clear();
}

// The raw lines straight into the run, a window closing at every line that
// starts with 'H', as a new host or boss closes one in the scans.
void runAgainstModel(const std::vector<std::string>& lines) {
    std::vector<ModelEntry> model;
    std::string expected;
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
    if (sortedRun.count != 0) fail("flushRun left entries");
    std::string written = closeRunFile("run.out");
    countWrittenLines(written, "run.out");
    if (written != expected) fail("run output differs from the model");
}

}  // namespace

// The bytes as a working file in the merge's buffer: its way of cutting
// lines off and keying them, which knows a key again from the hint, gives
// the lines, keys and stops of the plain way.
void checkKeyedLines(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    // A buffer of the input's size, so a read past its end shows.
    std::vector<unsigned char> copy(data, data + size);
    TextView plainBytes(copy.data(), static_cast<int>(size));
    TextView fastBytes = plainBytes;
    TextView plainLine;
    TextView fastLine;
    Text plainKey;
    Text fastKey;
    KeyHint hint;
    for (;;) {
        bool plainCut = plainKeyedLine(plainBytes, plainLine, plainKey);
        bool fastCut = nextKeyedLine(fastBytes, fastLine, fastKey, hint) != KeyedCut::None;
        if (plainCut != fastCut || plainBytes.data != fastBytes.data || plainLine.data != fastLine.data ||
            plainLine.length != fastLine.length || !equals(plainKey, fastKey)) {
            fail("a keyed line of the merge differs from the plain way", asString(fastLine));
        }
        if (!plainCut) return;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    memory::reset();
    startRun();
    memory::putFile("input.lst", std::string_view(reinterpret_cast<const char*>(data), size));

    std::vector<std::string> lines = modelLines(data, size);
    static unsigned char tinyBuffer[3];
    checkReader(tinyBuffer, sizeof tinyBuffer, lines, "a 3-byte buffer");
    checkReader(listFile.ownBuffer, SlotBufferSize, lines, "an 8192-byte buffer");
    for (const std::string& line : lines) {
        if (line.size() > LineCapacity) fail("line longer than 255");
        if (line.find('\r') != std::string::npos) fail("CR inside a line");
        if (line.find('\x1a') != std::string::npos) fail("Ctrl-Z inside a line");
    }

    checkKeyedLines(data, size);
    buildAll(lines);
    runAgainstModel(lines);
    return 0;
}
