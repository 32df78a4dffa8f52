/*
 * Exercises the line files: reading, writing, opening, closing, erasing and the failure status
 * they share. A test binds a LineFile to a name, opens it, attaches a buffer if it wants another
 * than the file's own, then reads or writes and closes. Operations report failure through the
 * global fileStatus, while latchedFailure keeps the file and side; until takeStatus returns and
 * clears the status, reads and writes do nothing. The in-memory platform holds the files, injects
 * failures and shows which bytes have been handed over so far, as opposed to those still in a
 * buffer.
 */
#include "files/console.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "files/directory_search.h"
#include "platform/in_memory.h"
#include "state/run_state.h"
#include "support/bytes.h"

using namespace nl2veldran;

namespace {

// Going through string_view carries the length along, so a NUL inside the string does not end it;
// the test of names with a NUL depends on that.
TextView sv(const std::string& s) { return TextView(std::string_view(s)); }

// The count must not be negative: converted to size_t it would ask for an enormous string.
std::string repeated(int count, char ch) { return std::string(static_cast<std::size_t>(count), ch); }

// True for directories as well as files, since only a missing name counts as absent.
bool exists(const std::string& name) { return kindOf(name) != EntryKind::Missing; }

// Brackets around each line make empty lines visible: the lines "A" and "" show as [A][], which a
// plain join would hide.
std::string visibleLines(const std::vector<std::string>& lines) {
    std::string shown;
    for (const std::string& line : lines) {
        shown += '[';
        shown += visible(line);
        shown += ']';
    }
    return shown;
}

// Every test runs in a fresh directory in memory, from a new run's state.
class LineFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        memory::reset();
        // The status and the console are global, so a failure latched in one test would silence
        // reads and writes in the next without this.
        startRun();
    }

    // Reads `name` to its end through a buffer of `bufferSize` bytes.
    std::vector<std::string> readAll(const std::string& name, int bufferSize) {
        std::vector<unsigned char> buffer(static_cast<std::size_t>(bufferSize));
        LineFile file;
        bind(file, sv(name));
        openRead(file);
        // The buffer is attached after the open and before the first read, the order kept
        // throughout these tests.
        attachBuffer(file, buffer.data(), bufferSize);
        std::vector<std::string> lines;
        Text line;
        // The status is tested as well because atEnd answers false while a failure is latched. The
        // limit of 100 lines stops a reader that no longer moves forward.
        while (!atEnd(file) && fileStatus == 0 && lines.size() < 100) {
            readLine(file, line);
            lines.emplace_back(line.view());
        }
        EXPECT_EQ(fileStatus, 0) << name;
        EXPECT_TRUE(atEnd(file)) << name;
        close(file);
        // Lines looked at in the buffer are the lines read.
        openRead(file);
        attachBuffer(file, buffer.data(), bufferSize);
        std::vector<std::string> viewed;
        // The view may look straight into the buffer, which a later read can refill, so each line
        // is copied into a string before the next one is asked for.
        TextView view;
        Text spill;
        while (readNextLineView(file, view, spill) && viewed.size() < 100) viewed.emplace_back(Text(view).view());
        EXPECT_EQ(fileStatus, 0) << name;
        EXPECT_EQ(viewed, lines) << name << " looked at in a buffer of " << bufferSize;
        close(file);
        return lines;
    }
};

struct ReadCase {
    std::string content;
    std::vector<std::string> lines;
};

// A CR ends a line and takes one LF behind it along; an LF without a CR is ordinary data. Thus
// "A\r\r\nB" is three lines, the middle one empty. Ctrl-Z ends the data, but what stands before it
// on its line is still delivered. Lines longer than 255 bytes are cut there and the rest is
// skipped up to the line end. An end right behind a line end adds no empty line.
TEST_F(LineFileTest, ReadingDeliversLinesThenEnds) {
    // The bytes change exactly at the limit of 255, so a cut one byte too late would let a 'y'
    // into the line.
    const std::string long300 = repeated(255, 'x') + repeated(45, 'y');
    const ReadCase cases[] = {
        {"A\r\nB\r\n", {"A", "B"}},
        {"A\r\nB", {"A", "B"}},
        {"A\r\n\r\n", {"A", ""}},
        {"A\rB", {"A", "B"}},
        {"A\nB\r\n", {"A\nB"}},
        {"A\r\r\nB", {"A", "", "B"}},
        {"A\r\n\x1A\r\nD\r\n", {"A"}},
        {"", {}},
        {"\x1A" "A\r\n", {}},
        {"A\x1A" "B\r\n", {"A"}},
        {"\r", {""}},
        {"\n", {"\n"}},
        {"A\r\n\nB\r\n", {"A", "\nB"}},
        {std::string("A\0\x01\x7F\xFF\r\n", 7), {std::string("A\0\x01\x7F\xFF", 5)}},
        {long300 + "\r\nB\r\n", {repeated(255, 'x'), "B"}},
        {repeated(255, 'x') + "\r\nB\r\n", {repeated(255, 'x'), "B"}},
        {repeated(256, 'x') + "\rB", {repeated(255, 'x'), "B"}},
        {long300, {repeated(255, 'x')}},
        // A Ctrl-Z in the skipped rest of a long line still ends the data.
        {repeated(280, 'x') + "\x1A\r\nB\r\n", {repeated(255, 'x')}},
    };
    // Small buffers make every line end, cut and Ctrl-Z fall on block boundaries.
    for (int bufferSize : {8192, 1, 2, 3, 4, 7}) {
        for (const ReadCase& c : cases) {
            memory::putFile("list.txt", c.content);
            std::vector<std::string> lines = readAll("list.txt", bufferSize);
            EXPECT_EQ(lines, c.lines) << "buffer " << bufferSize << ", content " << visible(c.content)
                                      << "\ngot " << visibleLines(lines);
        }
    }
}

struct BoundaryCase {
    std::string content;
    int bufferSize;
    std::vector<std::string> lines;
};

// The state of a half-read line must survive the fetch of the next block. In the last case 300
// bytes pass through a buffer of 7: 255 are kept, 45 are skipped over several blocks, and "Q" must
// still start the next line.
TEST_F(LineFileTest, LinesCrossBlockBoundaries) {
    const BoundaryCase cases[] = {
        {"AB\r\nC\r\n", 3, {"AB", "C"}},              // "AB\r" | "\nC\r" | "\n": CR and LF in two blocks
        {"ABCDEFGHIJ\r\nK", 4, {"ABCDEFGHIJ", "K"}},  // one line over three blocks
        {"ABCDEF\r\n\x1A", 7, {"ABCDEF"}},            // the LF and the Ctrl-Z in the second block
        {repeated(300, 'z') + "\r\nQ", 7, {repeated(255, 'z'), "Q"}},
    };
    for (const BoundaryCase& c : cases) {
        memory::putFile("list.txt", c.content);
        std::vector<std::string> lines = readAll("list.txt", c.bufferSize);
        EXPECT_EQ(lines, c.lines) << "buffer " << c.bufferSize << ", content " << visible(c.content);
    }
}

TEST_F(LineFileTest, CtrlZIsNeverConsumed) {
    memory::putFile("list.txt", "A\r\n\x1A" "B\r\n");
    LineFile file;
    bind(file, "list.txt");
    openRead(file);
    // The old text shows that a read replaces the line instead of adding to it.
    Text line("junk");
    readLine(file, line);
    EXPECT_EQ(line.view(), "A");
    EXPECT_TRUE(atEnd(file));
    // Reading at the Ctrl-Z gives an empty line and no failure, and the end is still reported
    // afterwards. Were the mark consumed, this read or the next would deliver the "B" behind it.
    readLine(file, line);
    EXPECT_EQ(line.view(), "");
    EXPECT_TRUE(atEnd(file));
    EXPECT_EQ(takeStatus(), 0);
    close(file);
}

struct WriteCase {
    const char* what;
    std::function<void(LineFile&)> write;
    std::string expected;
};

// The width is a minimum: shorter values are filled with blanks on the left, longer ones are
// written whole, and zero or a negative width adds nothing. So "401" in width 4 becomes " 401",
// while "ABCDEF" stays as it is.
TEST_F(LineFileTest, WritingPutsExactlyTheBytesGiven) {
    const WriteCase cases[] = {
        {"text 2401 width 4", [](LineFile& f) { writeText(f, "2401", 4); }, "2401"},
        {"text 401 width 4", [](LineFile& f) { writeText(f, "401", 4); }, " 401"},
        {"text of 6 width 4", [](LineFile& f) { writeText(f, "ABCDEF", 4); }, "ABCDEF"},
        {"text width 0", [](LineFile& f) { writeText(f, "A", 0); }, "A"},
        {"text negative width", [](LineFile& f) { writeText(f, "A", -3); }, "A"},
        {"empty text width 3", [](LineFile& f) { writeText(f, "", 3); }, "   "},
        {"text width 40", [](LineFile& f) { writeText(f, "A", 40); }, repeated(39, ' ') + "A"},
        {"char width 0", [](LineFile& f) { writeChar(f, ':', 0); }, ":"},
        {"char width 3", [](LineFile& f) { writeChar(f, 'x', 3); }, "  x"},
        {"char NUL", [](LineFile& f) { writeChar(f, 0, 0); }, std::string(1, '\0')},
        {"number 2", [](LineFile& f) { writeNumber(f, 2, 0); }, "2"},
        {"number -15", [](LineFile& f) { writeNumber(f, -15, 0); }, "-15"},
        {"number 0", [](LineFile& f) { writeNumber(f, 0, 0); }, "0"},
        {"number 255", [](LineFile& f) { writeNumber(f, 255, 0); }, "255"},
        {"number max", [](LineFile& f) { writeNumber(f, 2147483647, 0); }, "2147483647"},
        {"number min", [](LineFile& f) { writeNumber(f, INT32_MIN, 0); }, "-2147483648"},
        {"number 42 width 5", [](LineFile& f) { writeNumber(f, 42, 5); }, "   42"},
        {"number -7 width 3", [](LineFile& f) { writeNumber(f, -7, 3); }, " -7"},
        {"lines",
         [](LineFile& f) {
             writeText(f, "A", 0);
             endLine(f);
             endLine(f);
             writeText(f, "Net ", 0);
             writeNumber(f, 2, 0);
             writeChar(f, ':', 0);
             writeText(f, "240", 4);
             // The second endLine in a row makes the empty line, and width 4 puts the blank before
             // 240.
             endLine(f);
         },
         "A\r\n\r\nNet 2: 240\r\n"},
        {"nothing", [](LineFile&) {}, ""},
    };
    unsigned char buffer[8192];
    for (const WriteCase& c : cases) {
        // The old content is longer than most of the expected texts, so a file opened without
        // being emptied would show its tail.
        memory::putFile("out.txt", "old content that must go");
        LineFile file;
        bind(file, "out.txt");
        openWrite(file);
        attachBuffer(file, buffer, sizeof buffer);
        c.write(file);
        close(file);
        // The status is taken after the close because the close is what hands over the last bytes
        // and may fail in doing so.
        EXPECT_EQ(takeStatus(), 0) << c.what;
        EXPECT_EQ(visible(memory::fileBytes("out.txt").value_or("<missing>")), visible(c.expected)) << c.what;
    }
}

// Whole lines go into the buffer at once when they fit with room behind
// them; the others the long way. Small buffers put each line end before, on
// and after the end of a block.
TEST_F(LineFileTest, WrittenLinesComeOutWholeAtEveryBlockBoundary) {
    for (int bufferSize : {1, 2, 3, 5, 8, 13, 8192}) {
        std::vector<unsigned char> buffer(static_cast<std::size_t>(bufferSize));
        LineFile file;
        bind(file, "out.txt");
        openWrite(file);
        attachBuffer(file, buffer.data(), bufferSize);
        std::string expected;
        // Each length has its own letter, from no byte to twenty 'u', so a lost or doubled piece
        // can be traced to its line. All lines together are 252 bytes: the small buffers fill many
        // times, while the one of 8192 is handed over only at the close.
        for (int length = 0; length <= 20; ++length) {
            std::string line = repeated(length, static_cast<char>('a' + length));
            writeLine(file, sv(line));
            expected += line + "\r\n";
        }
        close(file);
        EXPECT_EQ(takeStatus(), 0) << "buffer " << bufferSize;
        EXPECT_EQ(visible(memory::fileBytes("out.txt").value_or("<missing>")), visible(expected)) << "buffer " << bufferSize;
    }
}

// Lines looked at where they stand in the buffer are the lines read, with
// line ends, cut lines and block ends at every place of buffers of several
// sizes, the slot's own among them. The buffers are exactly as long as
// their size, and the last block is shorter than the ones before it, so
// the bytes behind the data hold CRs of an earlier block.
TEST_F(LineFileTest, LinesLookedAtInTheBufferAreTheLinesReadAtEveryPlace) {
    // The seed is fixed, so every run meets the same content and a failure can be repeated.
    std::mt19937 random(255);
    std::string content;
    while (content.size() < 300000) {
        int length = int(random() % 70);
        // Lengths from 250 to 269 fall on both sides of the cut at 255.
        if (random() % 50 == 0) length = 250 + int(random() % 20);
        // Lines whose CR stands past the first 128 bytes looked at.
        if (random() % 50 == 1) length = 100 + int(random() % 150);
        for (int i = 0; i < length; ++i) content += static_cast<char>('a' + random() % 26);
        content += random() % 20 == 0 ? "\r" : "\r\n";
        // What this LF means depends on the line end before it: behind a lone CR it completes the
        // pair, behind a CR LF it is the first byte of the next line.
        if (random() % 100 == 0) content += "\n";
    }
    memory::putFile("list.txt", content);
    for (int bufferSize : {8192, 4099, 100, 17}) {
        std::vector<unsigned char> readBuffer(static_cast<std::size_t>(bufferSize));
        std::vector<unsigned char> viewBuffer(static_cast<std::size_t>(bufferSize));
        // Two files bound to one name, each with its own position and buffer, so the two ways of
        // reading advance side by side without disturbing each other.
        LineFile read;
        LineFile viewed;
        bind(read, "list.txt");
        bind(viewed, "list.txt");
        openRead(read);
        openRead(viewed);
        attachBuffer(read, readBuffer.data(), bufferSize);
        attachBuffer(viewed, viewBuffer.data(), bufferSize);
        Text line;
        TextView view;
        Text spill;
        int lines = 0;
        while (readNextLine(read, line)) {
            ASSERT_TRUE(readNextLineView(viewed, view, spill)) << "line " << lines << ", buffer " << bufferSize;
            ASSERT_EQ(Text(view).view(), line.view()) << "line " << lines << ", buffer " << bufferSize;
            ++lines;
        }
        // Both readers must end after the same line; the loop alone would not notice lines left
        // over in the viewed file.
        EXPECT_FALSE(readNextLineView(viewed, view, spill)) << "buffer " << bufferSize;
        EXPECT_EQ(takeStatus(), 0);
        // Guards against both readers stopping early in agreement, which the comparison line by
        // line would let pass.
        EXPECT_GT(lines, 5000);
        close(read);
        close(viewed);
    }
}

// A last line without its CR LF, read into a buffer whose bytes behind it
// still hold the CRs of the block before, is that line and nothing more.
TEST_F(LineFileTest, LastLineWithoutLineEndIsNotCutAtACrOfTheBlockBefore) {
    constexpr int BlockSize = 8192;  // a slot's, so the whole of 128 bytes lies in the buffer
    for (int length : {1, 2, 5, 63, 64, 100, 126, 127, 128, 129, 200}) {
        std::string content;
        // 2048 lines of four bytes fill the first block exactly, so the last line begins at the
        // start of the second. With a length of 1 the buffer then holds "z" followed by the old
        // "b\r\n"; a search for the CR that ignored where the data ends would deliver "zb". The
        // lengths around 64 and 128 put the end of the data just before, on and behind those
        // places.
        for (int i = 0; i < BlockSize / 4; ++i) content += "ab\r\n";
        std::string last(static_cast<std::size_t>(length), 'z');
        memory::putFile("list.txt", content + last);
        std::vector<unsigned char> buffer(BlockSize);
        LineFile viewed;
        bind(viewed, "list.txt");
        openRead(viewed);
        attachBuffer(viewed, buffer.data(), BlockSize);
        TextView view;
        Text spill;
        for (int i = 0; i < BlockSize / 4; ++i) {
            ASSERT_TRUE(readNextLineView(viewed, view, spill)) << "length " << length << ", line " << i;
            ASSERT_EQ(Text(view).view(), "ab") << "length " << length << ", line " << i;
        }
        ASSERT_TRUE(readNextLineView(viewed, view, spill)) << "length " << length;
        EXPECT_EQ(Text(view).view(), last) << "length " << length;
        EXPECT_FALSE(readNextLineView(viewed, view, spill)) << "length " << length;
        EXPECT_EQ(takeStatus(), 0);
        close(viewed);
    }
}

// The line writer's shortcut writes what writeText and endLine write, for a
// million lines of random bytes and lengths through a buffer whose end each
// line meets at another place, and through a slot's own.
TEST_F(LineFileTest, WrittenLinesEqualTextAndLineEndOnAMillionLines) {
    std::mt19937 random(8192);
    for (int bufferSize : {61, 8192}) {
        std::vector<unsigned char> fastBuffer(static_cast<std::size_t>(bufferSize));
        std::vector<unsigned char> plainBuffer(static_cast<std::size_t>(bufferSize));
        LineFile fast;
        LineFile plain;
        bind(fast, "fast.txt");
        bind(plain, "plain.txt");
        openWrite(fast);
        openWrite(plain);
        attachBuffer(fast, fastBuffer.data(), bufferSize);
        attachBuffer(plain, plainBuffer.data(), bufferSize);
        // Half a million lines for each of the two buffer sizes.
        for (int i = 0; i < 500000; ++i) {
            int length = int(random() % 60);
            if (random() % 100 == 0) length = int(random() % 256);
            std::string line;
            // All byte values occur, CR, LF, NUL and Ctrl-Z among them: the writer passes them
            // through and gives none a meaning.
            for (int j = 0; j < length; ++j) line += static_cast<char>(random() % 256);
            writeLine(fast, sv(line));
            writeText(plain, sv(line), 0);
            endLine(plain);
        }
        close(fast);
        close(plain);
        ASSERT_EQ(takeStatus(), 0);
        std::optional<std::string> written = memory::fileBytes("fast.txt");
        // Without this check two missing files would compare as equal and the test would pass on
        // nothing.
        ASSERT_TRUE(written.has_value());
        // Compared as a bare condition so that a difference does not print both files, which run
        // to millions of bytes.
        EXPECT_TRUE(written == memory::fileBytes("plain.txt")) << "buffer " << bufferSize;
    }
}

// While the file is open only full blocks reach the disk; the close hands over the rest.
TEST_F(LineFileTest, DiskFilesAreWrittenInWholeBlocksAndAtClose) {
    unsigned char buffer[8192];
    LineFile file;
    bind(file, "VELDRAN.II1");
    openWrite(file);
    attachBuffer(file, buffer, sizeof buffer);
    std::string expected;
    for (int i = 0; i < 1500; ++i) {
        std::string line = "49-40#ORT " + std::to_string(i) + " (2:2401/" + std::to_string(i) + ")";
        writeText(file, sv(line), 0);
        endLine(file);
        expected += line + "\r\n";
    }
    ASSERT_GT(expected.size(), 3u * 8192);
    // The integer division rounds down to whole blocks. The 1500 lines come to 42780 bytes, so
    // five blocks, 40960 bytes, are on disk by now and 1820 wait in the buffer.
    std::size_t handedOver = expected.size() / 8192 * 8192;
    EXPECT_EQ(memory::fileBytes("VELDRAN.II1").value_or("").size(), handedOver);
    close(file);
    EXPECT_EQ(takeStatus(), 0);
    std::string written = memory::fileBytes("VELDRAN.II1").value_or("");
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected) << "first difference at byte "
                                     << std::mismatch(written.begin(), written.end(), expected.begin(), expected.end()).first - written.begin();
}

// No buffer is attached, so the console uses its own of 128 bytes. Of the 130 letters 128 go out
// when it is full; the last two and the line end wait for the close, as a line end alone pushes
// nothing out to a plain file.
TEST_F(LineFileTest, RedirectedConsoleGoesOutIn128ByteBlocks) {
    bind(console, "console.out");
    openWrite(console);
    writeText(console, sv(repeated(130, 'c')), 0);
    endLine(console);
    EXPECT_EQ(memory::fileBytes("console.out").value_or(""), repeated(128, 'c'));
    close(console);
    EXPECT_EQ(memory::fileBytes("console.out").value_or(""), repeated(130, 'c') + "\r\n");
}

TEST_F(LineFileTest, TerminalGetsItsBytesAtEveryLineEndAndFlush) {
    memory::putTerminal("tty");
    LineFile terminal;
    bind(terminal, "tty");
    openWrite(terminal);
    ASSERT_EQ(takeStatus(), 0);
    writeText(terminal, "Net 2:", 0);
    // Compared with an empty text and not with a missing file: the terminal exists but has
    // received nothing.
    EXPECT_EQ(memory::fileBytes("tty"), "") << "bytes reached the terminal before the line end";
    endLine(terminal);
    EXPECT_EQ(visible(memory::fileBytes("tty").value_or("")), visible("Net 2:\r\n"));
    writeText(terminal, "2401 ", 0);
    // A flush brings out a line that is still unfinished, which the line end rule alone would hold
    // back.
    flushOutput(terminal);
    EXPECT_EQ(memory::fileBytes("tty"), "Net 2:\r\n2401 ");
    writeLine(terminal, "Net_Alpha");
    EXPECT_EQ(memory::fileBytes("tty"), "Net 2:\r\n2401 Net_Alpha\r\n");
    close(terminal);
    EXPECT_EQ(takeStatus(), 0);
}

TEST_F(LineFileTest, ReadAfterFailedOpenLatchesNotOpen) {
    LineFile file;
    bind(file, "missing.txt");
    openRead(file);
    // Taking the status here clears the failure of the open, so what is latched further down comes
    // from the read itself.
    EXPECT_NE(takeStatus(), 0);
    EXPECT_EQ(file.state, FileState::Closed);

    Text line("left over");
    readLine(file, line);
    // A read that fails empties the line, so a caller cannot mistake the previous line for a new
    // one.
    EXPECT_EQ(line.length(), 0);
    EXPECT_NE(fileStatus, 0);
    // The end is not reported while a failure is latched. A loop on atEnd alone would therefore
    // never finish; it has to look at fileStatus too.
    EXPECT_FALSE(atEnd(file));
    EXPECT_NE(takeStatus(), 0);

    // The end test on a file that is not open latches by itself, too.
    EXPECT_FALSE(atEnd(file));
    EXPECT_NE(takeStatus(), 0);
}

// Opening and closing a second file go well here while the first failure is still latched; neither
// may reset the code or the name.
TEST_F(LineFileTest, SuccessNeverClearsAnEarlierFailure) {
    LineFile list;
    bind(list, "missing.txt");
    openRead(list);
    // Read directly and not taken, since taking would clear the very status that must last through
    // the next steps.
    std::int16_t code = fileStatus;
    ASSERT_NE(code, 0);

    LineFile run;
    bind(run, "VELDRAN.II1");
    openWrite(run);
    EXPECT_EQ(run.state, FileState::Writing);
    EXPECT_TRUE(exists("VELDRAN.II1"));
    close(run);
    EXPECT_EQ(takeStatus(), code);
    // The name can still be read after the status has been taken, so a caller may take the code
    // first and build its message afterwards.
    EXPECT_EQ(latchedFailure.name.view(), "missing.txt");
    // A second take gives 0: each failure is reported once.
    EXPECT_EQ(takeStatus(), 0);
}

// What is written to the console while a failure is latched is dropped, not kept for later, so the
// status must be taken before a failure message is printed. Only "Shown" arrives here.
TEST_F(LineFileTest, LatchedStatusSilencesTheConsoleUntilTaken) {
    bind(console, "console.out");
    openWrite(console);
    LineFile missing;
    bind(missing, "missing.txt");
    openRead(missing);
    ASSERT_NE(fileStatus, 0);

    writeText(console, "Lesefehler:", 0);
    writeNumber(console, 2, 0);
    writeChar(console, '!', 0);
    endLine(console);
    takeStatus();
    writeText(console, "Shown", 0);
    endLine(console);
    close(console);
    EXPECT_EQ(visible(memory::fileBytes("console.out").value_or("")), visible("Shown\r\n"));
}

TEST_F(LineFileTest, LatchedStatusStopsReadsWithoutConsumingAnything) {
    memory::putFile("list.txt", "First\r\nSecond\r\n");
    LineFile list;
    bind(list, "list.txt");
    LineFile missing;
    bind(missing, "missing.txt");
    openRead(missing);
    ASSERT_NE(fileStatus, 0);

    openRead(list);  // carried out while the status is set
    EXPECT_EQ(list.state, FileState::Reading);
    Text line("junk");
    readLine(list, line);
    EXPECT_EQ(line.length(), 0);
    // Not the end, although nothing could be read: the latched status answers before the file is
    // looked at.
    EXPECT_FALSE(atEnd(list));
    takeStatus();
    // The refused read moved nothing, so the first line is still there once the status has been
    // taken.
    readLine(list, line);
    EXPECT_EQ(line.view(), "First");
    close(list);
    EXPECT_EQ(takeStatus(), 0);
}

// A latched failure stops the exchange of data but not the steps that tidy up: files are still
// closed with what they hold, created and erased. The last check shows that none of these
// successes cleared the failure.
TEST_F(LineFileTest, OpenCloseAndEraseGoOnWhileTheStatusIsSet) {
    memory::putFile("VELDRAN.II2", "to be erased");
    LineFile out;
    bind(out, "VELDRAN.II1");
    openWrite(out);
    writeText(out, "kept", 0);  // buffered before the failure

    LineFile missing;
    bind(missing, "missing.txt");
    openRead(missing);
    ASSERT_NE(fileStatus, 0);

    writeText(out, " dropped", 0);
    close(out);  // still hands over what was buffered
    EXPECT_EQ(out.state, FileState::Closed);
    EXPECT_EQ(memory::fileBytes("VELDRAN.II1").value_or("<missing>"), "kept");

    LineFile created;
    bind(created, "VELDRAN.INP");
    // The file is created although the status is set, but the text written to it is dropped, which
    // leaves it empty.
    openWrite(created);
    EXPECT_EQ(created.state, FileState::Writing);
    writeText(created, "dropped", 0);
    close(created);
    EXPECT_EQ(memory::fileBytes("VELDRAN.INP").value_or("<missing>"), "");

    LineFile second;
    bind(second, "VELDRAN.II2");
    erase(second);
    EXPECT_FALSE(exists("VELDRAN.II2"));
    EXPECT_NE(takeStatus(), 0);
}

// Closing is refused both for a file that was never opened and for one closed before. The good
// close in between shows that an earlier refusal does not spoil the file for later use.
TEST_F(LineFileTest, CloseOfAClosedFileLatches) {
    LineFile out;
    bind(out, "out.txt");
    close(out);
    EXPECT_NE(takeStatus(), 0);

    openWrite(out);
    close(out);
    EXPECT_EQ(takeStatus(), 0);
    close(out);
    EXPECT_NE(takeStatus(), 0);
    EXPECT_EQ(out.state, FileState::Closed);
}

TEST_F(LineFileTest, EraseOfAMissingNameLatchesAndChangesNothing) {
    memory::putFile("VELDRAN.II1", "node lines");
    LineFile file;
    bind(file, "veldran.ii1");  // erasing uses the exact name
    erase(file);
    EXPECT_NE(takeStatus(), 0);
    bind(file, "VELDRAN.II2");
    erase(file);
    EXPECT_NE(takeStatus(), 0);
    EXPECT_EQ(memory::fileBytes("VELDRAN.II1").value_or("<missing>"), "node lines");
    // The listing proves that the failed attempts neither removed the file of the other case nor
    // created anything.
    EXPECT_EQ(sortedEntries("."), (std::vector<std::string>{".", "..", "VELDRAN.II1"}));
}

// One way to fail, with the file name and side that must be latched for it. The function builds
// its own files, so each case stands alone.
struct FailureCase {
    const char* what;
    std::function<void()> fail;
    const char* name;
    FailureSide side;
};

// An output with a line in its buffer, ready for the step that fails.
void openWithALine(LineFile& f, const char* name) {
    // Static because the buffer must outlive this function: the caller goes on to close or flush
    // the file through it. All callers share it, so only one file may be using it at a time.
    static unsigned char buffer[8192];
    bind(f, name);
    openWrite(f);
    attachBuffer(f, buffer, sizeof buffer);
    // With its line end this is 31 bytes, far below the buffer's size, so nothing is handed over
    // yet and an injected write failure strikes in the step under test.
    writeLine(f, "49-40#MUSTERSTADT (2:2401/17)");
}

// The side follows what the file was opened or used for, not the call that failed: closing a list
// counts as reading, closing an output as writing. Where two files take part, as in a rename or a
// copy of permissions, the name is that of the file being written and not of the target.
TEST_F(LineFileTest, LatchedFailureNamesTheFirstFailingFileAndSide) {
    const FailureCase cases[] = {
        {"open for reading",
         [] {
             LineFile f;
             bind(f, "missing.txt");
             openRead(f);
         },
         "missing.txt", FailureSide::Read},
        {"read of a file not open",
         [] {
             LineFile f;
             bind(f, "idle.txt");
             Text line;
             readLine(f, line);
         },
         "idle.txt", FailureSide::Read},
        {"block fetch",
         [] {
             memory::putFile("NODELIST.123", "A\r\n");
             memory::failCall(memory::Call::Read, 1, EIO);
             LineFile f;
             bind(f, "NODELIST.123");
             openRead(f);
             Text line;
             readLine(f, line);
             close(f);
         },
         "NODELIST.123", FailureSide::Read},
        {"close of a list",
         [] {
             memory::putFile("NODELIST.123", "A\r\n");
             memory::failCall(memory::Call::Close, 1, EIO);
             LineFile f;
             bind(f, "NODELIST.123");
             openRead(f);
             close(f);
         },
         "NODELIST.123", FailureSide::Read},
        {"create over a directory",
         [] {
             memory::putDirectory("VELDRAN.II2");
             LineFile f;
             bind(f, "VELDRAN.II2");
             openWrite(f);
         },
         "VELDRAN.II2", FailureSide::Write},
        {"write to a file not open",
         [] {
             LineFile f;
             bind(f, "idle.txt");
             writeText(f, "x", 0);
         },
         "idle.txt", FailureSide::Write},
        {"close of a closed output",
         [] {
             LineFile f;
             bind(f, "out.txt");
             openWrite(f);
             close(f);
             // The file is closed by now, yet the failure still counts as a writing one, so the
             // side is remembered beyond the close.
             close(f);
         },
         "out.txt", FailureSide::Write},
        {"hand-over at close",
         [] {
             memory::limitWrites(0);
             LineFile f;
             // The line itself is accepted; that nothing can be written shows only when the close
             // empties the buffer.
             openWithALine(f, "VELDRAN.INP");
             close(f);
         },
         "VELDRAN.INP", FailureSide::Write},
        {"close of an output",
         [] {
             memory::failCall(memory::Call::Close, 1, EIO);
             LineFile f;
             openWithALine(f, "VELDRAN.II1");
             close(f);
         },
         "VELDRAN.II1", FailureSide::Write},
        {"forcing an output to the disk",
         [] {
             memory::failCall(memory::Call::FlushToDisk, 1, EIO);
             LineFile f;
             openWithALine(f, "VELDRAN.TMP");
             forceToDisk(f);
         },
         "VELDRAN.TMP", FailureSide::Write},
        {"the hand-over before forcing to the disk",
         [] {
             memory::failCall(memory::Call::Write, 1, ENOSPC);
             LineFile f;
             openWithALine(f, "VELDRAN.TMP");
             forceToDisk(f);
         },
         "VELDRAN.TMP", FailureSide::Write},
        {"the rename over another file",
         [] {
             memory::failCall(memory::Call::Replace, 1, EXDEV);
             LineFile f;
             openWithALine(f, "VELDRAN.TMP");
             renameOver(f, "VELDRAN.INP");
         },
         "VELDRAN.TMP", FailureSide::Write},
        {"copying the permissions",
         [] {
             memory::putFile("VELDRAN.INP", "");
             memory::failCall(memory::Call::CopyPermissions, 1, EPERM);
             LineFile f;
             openWithALine(f, "VELDRAN.TMP");
             copyPermissionsOf(f, "VELDRAN.INP");
         },
         "VELDRAN.TMP", FailureSide::Write},
        {"erasing",
         [] {
             memory::putFile("VELDRAN.II1", "");
             memory::failCall(memory::Call::Remove, 1, EBUSY);
             LineFile f;
             bind(f, "VELDRAN.II1");
             erase(f);
         },
         "VELDRAN.II1", FailureSide::Write},
        {"hand-over of a full block",
         [] {
             memory::limitWrites(100);
             LineFile f;
             openWithALine(f, "VELDRAN.INP");
             // 400 lines of 31 bytes are 12400, more than the buffer's 8192, so a full block has
             // to go out within the loop. The loop stops at the first failure, long before the
             // close.
             for (int i = 0; i < 400 && fileStatus == 0; ++i) writeLine(f, "49-40#MUSTERSTADT (2:2401/17)");
             bind(f, "renamed.txt");  // the name latched is the one bound at the failure
         },
         "VELDRAN.INP", FailureSide::Write},
        {"two failures",
         [] {
             // Both steps fail, and the name and side of the first must stay.
             memory::putDirectory("VELDRAN.II2");
             LineFile a;
             bind(a, "first.txt");
             openRead(a);
             LineFile b;
             bind(b, "VELDRAN.II2");
             openWrite(b);
         },
         "first.txt", FailureSide::Read},
    };
    for (const FailureCase& c : cases) {
        // Cases share names such as VELDRAN.II1 and leave injected failures, limits and a latched
        // status behind, so each one needs a fresh directory and a new run.
        memory::reset();
        startRun();
        c.fail();
        EXPECT_NE(fileStatus, 0) << c.what;
        EXPECT_EQ(latchedFailure.name.view(), c.name) << c.what;
        EXPECT_EQ(latchedFailure.side, c.side) << c.what;
    }
}

// The code behaves otherwise than the name: a second failure replaces the code, while the name
// latched stays that of the first file.
TEST_F(LineFileTest, TheLaterOfTwoFailureCodesIsReported) {
    memory::putDirectory("sub");
    LineFile missing;
    bind(missing, "missing.txt");
    LineFile blocked;
    bind(blocked, "sub");

    // Each failure is first provoked alone to learn its code. The two codes must differ, or the
    // final check could not tell which of them was kept.
    openWrite(blocked);
    std::int16_t createCode = takeStatus();
    openRead(missing);
    std::int16_t openCode = takeStatus();
    ASSERT_NE(createCode, 0);
    ASSERT_NE(openCode, 0);
    ASSERT_NE(createCode, openCode);

    openRead(missing);
    openWrite(blocked);
    EXPECT_EQ(takeStatus(), createCode);
}

// The open succeeds, since the first block is fetched only when the end test needs it. That
// failing fetch answers "at end", unlike a failure latched beforehand, so a loop over the lines
// stops.
TEST_F(LineFileTest, FailedFetchEndsTheData) {
    memory::putFile("NODELIST.123", "A\r\n");
    memory::failCall(memory::Call::Read, 1, EIO);
    LineFile list;
    bind(list, "NODELIST.123");
    openRead(list);
    ASSERT_EQ(takeStatus(), 0);
    EXPECT_TRUE(atEnd(list));
    EXPECT_NE(takeStatus(), 0);
    close(list);
}

// The files present, the name and directory bound, and the first line that tells which of the
// files was opened.
struct OpenCase {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // a name with '/' lies in a subdirectory
    const char* bound;
    const char* firstLine;  // nullptr: the open fails
    const char* directory = "";  // bound with the name
};

// An exact name is preferred; failing that, the variant first in byte order is taken, whatever its
// age. Both are looked for in the bound directory alone, and a name that contains a directory part
// of its own does not open.
TEST_F(LineFileTest, OpeningForReadingIgnoresCaseInTheBoundDirectoryOnly) {
    const OpenCase cases[] = {
        {"lower case finds capitals", {{"NODELIST.123", "upper"}}, "nodelist.123", "upper"},
        {"capitals find lower case", {{"points24.123", "lower"}}, "POINTS24.123", "lower"},
        // ... also when it is the oldest: the files are listed newest first.
        {"first variant in byte order wins",
         {{"Nodelist.123", "mixed"}, {"nodeLIST.123", "other"}, {"NODELIST.123", "upper"}},
         "nodelist.123", "upper"},
        {"exact name wins", {{"NODELIST.123", "upper"}, {"nodelist.123", "exact"}}, "nodelist.123", "exact"},
        {"exact name wins over an earlier variant", {{"NODELIST.123", "upper"}, {"NodeList.123", "exact"}},
         "NodeList.123", "exact"},
        {"no variant", {{"NODELIST.124", "other"}}, "nodelist.123", nullptr},
        {"a directory part is not opened", {{"list.txt", "here"}}, "./list.txt", nullptr},
        {"in the bound directory", {{"NODELIST.123", "here"}, {"lists/NODELIST.123", "there"}}, "NODELIST.123",
         "there", "lists/"},
        {"case-blind in the bound directory", {{"points24.123", "here"}, {"lists/POINTS24.123", "there"}},
         "points24.123", "there", "lists/"},
        {"no variant from the current directory stands in", {{"POINTS24.123", "here"}, {"lists/other", "x"}},
         "points24.123", nullptr, "lists/"},
        {"a directory part of the name's own is not opened there either", {{"lists/sub/list.txt", "deep"}},
         "sub/list.txt", nullptr, "lists/"},
    };
    for (const OpenCase& c : cases) {
        memory::reset();
        std::int64_t time = 1700000000;
        for (const auto& [name, content] : c.files) {
            memory::putFile(name, content + "\r\n");
            // Each file is one step older than the one before it, so "NODELIST.123", listed last
            // in its case, is the oldest and still has to win.
            memory::setModified(name, time--);
        }
        LineFile file;
        bind(file, c.bound, c.directory);
        openRead(file);
        if (c.firstLine == nullptr) {
            EXPECT_NE(takeStatus(), 0) << c.what;
            EXPECT_EQ(file.state, FileState::Closed) << c.what;
            continue;
        }
        EXPECT_EQ(takeStatus(), 0) << c.what;
        Text line;
        readLine(file, line);
        EXPECT_EQ(line.view(), c.firstLine) << c.what;
        close(file);
    }
}

TEST_F(LineFileTest, DirectoriesPathsAndNamesWithANulAreNotOpenedForReading) {
    memory::putDirectory("NODELIST.123");
    memory::putFile("sub/list.txt", "A\r\n");
    // The system would take a name only up to its NUL, and open list.txt.
    memory::putFile("list.txt", "A\r\n");
    memory::putFile("/srv/list.txt", "A\r\n");
    // The length of 13 is given because the constructor would otherwise stop at the NUL and make
    // this the plain name "list.txt", which does exist.
    const std::string cutAtNul("list.txt\0.bak", 13);
    // The directory is asked for by its exact name and by a case variant, as the search for
    // variants must not turn up a directory either.
    for (const std::string& name : {std::string("NODELIST.123"), std::string("nodelist.123"), std::string("sub/list.txt"),
                                    std::string("/srv/list.txt"), std::string("."), cutAtNul}) {
        LineFile file;
        bind(file, sv(name));
        openRead(file);
        EXPECT_NE(takeStatus(), 0) << visible(name);
        EXPECT_EQ(file.state, FileState::Closed) << visible(name);
    }
}

// Unlike reading, creating looks for no case variant: writing "veldran.ii1" makes a second file
// and leaves the one in capitals untouched.
TEST_F(LineFileTest, CreatingUsesTheExactName) {
    memory::putFile("VELDRAN.II1", "node lines");
    LineFile out;
    bind(out, "veldran.ii1");
    openWrite(out);
    writeText(out, "new", 0);
    close(out);
    EXPECT_EQ(takeStatus(), 0);
    EXPECT_EQ(memory::fileBytes("VELDRAN.II1").value_or(""), "node lines");
    EXPECT_EQ(memory::fileBytes("veldran.ii1").value_or(""), "new");
}

TEST_F(LineFileTest, BindCutsTheNameTo79AndNeverReadsByTheCutName) {
    // 83 bytes, four more than a bound name can hold.
    std::string longName = repeated(79, 'n') + "-cut";
    LineFile out;
    bind(out, sv(longName));
    EXPECT_EQ(out.name.view(), repeated(79, 'n'));
    // Writing does go ahead under the cut name, in contrast to reading further down.
    openWrite(out);
    close(out);
    EXPECT_EQ(takeStatus(), 0);
    EXPECT_TRUE(exists(repeated(79, 'n')));
    EXPECT_FALSE(exists(longName));

    // The file of the cut name is another file than the one asked for.
    memory::putFile(longName.substr(0, 79), "decoy\r\n");
    LineFile in;
    bind(in, sv(longName));
    openRead(in);
    EXPECT_NE(takeStatus(), 0);
    EXPECT_EQ(in.state, FileState::Closed);
    // The same 79 bytes, now bound without a cut, open normally: the refusal depends on the cut
    // having happened, not on the length.
    bind(in, sv(longName.substr(0, 79)));
    openRead(in);
    EXPECT_EQ(takeStatus(), 0) << "a name of exactly 79 opens";
    close(in);
}

TEST_F(LineFileTest, RebindingOrReopeningAnOpenFileClosesItFirst) {
    LineFile slot;
    bind(slot, "VELDRAN.II1");
    openWrite(slot);
    writeText(slot, "first", 0);
    // Binding an open file to another name first closes it, which hands over the buffered "first"
    // under the old name. Otherwise the text would be lost or land in VELDRAN.II2.
    bind(slot, "VELDRAN.II2");
    EXPECT_EQ(slot.state, FileState::Closed);
    EXPECT_EQ(memory::fileBytes("VELDRAN.II1").value_or(""), "first");

    openWrite(slot);
    writeText(slot, "second", 0);
    bind(slot, "VELDRAN.II1");
    openRead(slot);  // the slot turns from writing VELDRAN.II2 to reading VELDRAN.II1
    EXPECT_EQ(memory::fileBytes("VELDRAN.II2").value_or(""), "second");
    Text line;
    readLine(slot, line);
    EXPECT_EQ(line.view(), "first");
    close(slot);
    EXPECT_EQ(takeStatus(), 0);
}

// Ending the process empties no buffers of its own accord. The console's text survives because
// closeConsole ran before; the working file was created but never closed, so it stays empty.
TEST_F(LineFileTest, EndingTheProcessWritesOutTheConsoleOnly) {
    bind(console, "console.out");
    openWrite(console);
    writeText(console, "Das war's", 0);
    endLine(console);
    LineFile other;
    bind(other, "VELDRAN.II1");
    openWrite(other);
    writeText(other, "lost", 0);
    closeConsole();
    int exitCode = -1;
    try {
        // On the in-memory platform the end of the process is an exception carrying the exit code,
        // which lets the test look at the files afterwards.
        exitProcess(3);
    } catch (const memory::ProcessExit& exit) {
        exitCode = exit.exitCode;
    }
    EXPECT_EQ(exitCode, 3);
    EXPECT_EQ(visible(memory::fileBytes("console.out").value_or("<missing>")), visible("Das war's\r\n"));
    EXPECT_EQ(memory::fileBytes("VELDRAN.II1").value_or("<missing>"), "");
}

// The keyboard interrupt, pressed while a list is read and a working file
// written: from then on every operation latches it and does nothing, however
// often the status is taken; only the console still hands over what it holds.
TEST_F(LineFileTest, AfterTheInterruptNothingMoreIsReadWrittenCreatedOrErased) {
    memory::putFile("list", "A\r\nB\r\n");
    memory::putFile("VELDRAN.II2", "kept");
    memory::putFile("VELDRAN.TMP", "kept");
    bind(console, "console.out");
    openWrite(console);
    writeText(console, "so far", 0);
    endLine(console);
    // Two bytes hold only "A" and its CR, so line "B" would need a further fetch, which the
    // interrupt has to prevent.
    unsigned char listBuffer[2];
    LineFile list;
    bind(list, "list");
    openRead(list);
    attachBuffer(list, listBuffer, sizeof listBuffer);
    LineFile out;
    bind(out, "VELDRAN.II1");
    openWrite(out);
    writeText(out, "buffered", 0);
    Text line;
    readLine(list, line);
    ASSERT_EQ(line.view(), "A");
    // Everything up to here went well, so each status seen in the steps below comes from the
    // interrupt.
    ASSERT_EQ(takeStatus(), 0);

    memory::pressInterrupt();
    struct Step {
        const char* what;
        std::function<void()> run;
    };
    // The order matters: the steps share one output file, which must be closed before the later
    // ones bind it to other names. The files named there exist beforehand with "kept", so an erase
    // or an overwrite would show.
    const Step steps[] = {
        {"readLine", [&] { readLine(list, line); }},
        {"atEnd", [&] { EXPECT_FALSE(atEnd(list)); }},
        {"readNextLine", [&] { EXPECT_FALSE(readNextLine(list, line)); }},
        {"writeText", [&] { writeText(out, "more", 0); }},
        {"endLine", [&] { endLine(out); }},
        {"writeLine on the console", [&] { writeLine(console, "after"); }},
        {"close, which hands nothing over", [&] { close(out); }},
        {"openRead", [&] {
             LineFile again;
             bind(again, "list");
             openRead(again);
             EXPECT_EQ(again.state, FileState::Closed);
         }},
        {"openWrite", [&] {
             bind(out, "VELDRAN.II2");
             openWrite(out);
             EXPECT_EQ(out.state, FileState::Closed);
         }},
        {"openWriteNew", [&] {
             bind(out, "VELDRAN.TMP");
             openWriteNew(out);
             EXPECT_EQ(out.state, FileState::Closed);
         }},
        {"erase", [&] {
             bind(out, "VELDRAN.II2");
             erase(out);
         }},
    };
    for (const Step& step : steps) {
        step.run();
        // The status is taken after each step and is back after the next, so the interrupt cannot
        // be cleared as an ordinary failure can.
        EXPECT_EQ(takeStatus(), ErrorInterrupted) << step.what;
        // The first step empties the line, and no later one may put text into it again.
        EXPECT_EQ(line.length(), 0) << step.what;
    }
    closeConsole();

    EXPECT_EQ(visible(memory::fileBytes("console.out").value_or("<missing>")), visible("so far\r\n"));
    // The file was created before the interrupt, but "buffered" never reached it: the close
    // dropped what it held.
    EXPECT_EQ(memory::fileBytes("VELDRAN.II1").value_or("<missing>"), "");
    EXPECT_EQ(memory::fileBytes("VELDRAN.II2").value_or("<missing>"), "kept");
    EXPECT_EQ(memory::fileBytes("VELDRAN.TMP").value_or("<missing>"), "kept");
    close(list);
}

}  // namespace
