// The whole conversion on fuzzed lists, in memory. The input is
//     nodelist [~POINTS~ point list] [~FULL~ digits] [~RUN~ bytes]
// The nodelist becomes NODELIST.123 and the point list points24.123; without
// the separator there is no point list. The converter runs as a fresh process
// would until its end comes back as memory::ProcessExit, and the harness judges
// what the run left: its exit code, its console, the files and their bytes.
// VELDRAN.INP must be the working files merged in key order, and one of the
// changes that must leave it as it is (text after a Ctrl-Z, a comment line
// before the list, keywords in capitals, CR for CR LF, the names in other
// case or of the other week, stale files) is made and the run repeated.
// With "~FULL~" the run is repeated on a disk that stores only that many bytes
// more, and must then fail and name the file, or end as the first run did.
// With "~RUN~" it is repeated in surroundings its bytes choose (the command
// line, the day and the names of the lists, files already there, the lock
// held, faults at the Nth call of a kind), and must then end as such a run may.
#include <cerrno>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/run_driver.h"
#include "platform/in_memory.h"
#include "platform/platform.h"
#include "state/run_state.h"

using namespace nl2veldran;

namespace {

constexpr std::string_view PointsSeparator = "~POINTS~";
constexpr std::string_view FullSeparator = "~FULL~";
constexpr std::string_view RunSeparator = "~RUN~";
constexpr std::size_t MapLineCapacity = 55;

const std::string Nodelist = "NODELIST.123";
const std::string Pointlist = "points24.123";
const std::string NodeLines = "VELDRAN.II1";
const std::string PointLines = "VELDRAN.II2";
const std::string MapFile = "VELDRAN.INP";
// Left by every run that got past discovery.
const std::string LockFile = "VELDRAN.LCK";

const std::string Opening = "Erstelle VELDRAN.INP fuer Region 2:24\r\n\r\n";
const std::string Closing = "\r\nDas war's\r\n";
const std::string NoPointlistEnding =
    "Lesefehler:points24.123\r\nLesefehler:points24.116\r\nLesefehler:points24.130\r\n\r\n"
    "Notfalls die POINTS24.??? auf die Endung der NODELIST kopieren !\r\n";
const std::string WriteFailureLine = "Schreibfehler:";
const std::string NoNetLine = "In NODELIST.123 steht kein Netz der Region 2:24 !!!\r\n";

[[noreturn]] void fail(const char* what, const std::string& detail = std::string()) {
    std::fprintf(stderr, "whole run: %s %s\n", what, detail.c_str());
    std::abort();
}

// The ways a run on these inputs may end.
enum class End { Converted, NoNet, NoPointlist, WriteFailed };

// The exit code of each end: the one place to change when ends get codes of their own.
int expectedExitCode(End end) {
    switch (end) {
        case End::Converted:
            return ExitDone;
        case End::NoNet:
            return ExitFileFailed;
        case End::NoPointlist:
            return ExitFileFailed;
        case End::WriteFailed:
            return ExitFileFailed;
    }
    fail("an end without an exit code");
}

struct Input {
    std::string_view nodelist;
    std::optional<std::string_view> pointlist;
    std::optional<std::size_t> diskRoom;  // bytes the disk still stores, when limited
    std::optional<std::string_view> surroundings;  // the bytes after "~RUN~"
};

Input inputOf(std::string_view data) {
    Input input;
    std::size_t run = data.find(RunSeparator);
    if (run != std::string_view::npos) {
        input.surroundings = data.substr(run + RunSeparator.size());
        data = data.substr(0, run);
    }
    std::size_t full = data.find(FullSeparator);
    if (full != std::string_view::npos) {
        std::size_t room = 0;
        // Seven digits are room for more than any input writes.
        for (std::size_t p = full + FullSeparator.size(); p < data.size() && p < full + FullSeparator.size() + 7; ++p) {
            if (data[p] < '0' || data[p] > '9') break;
            room = room * 10 + static_cast<std::size_t>(data[p] - '0');
        }
        input.diskRoom = room;
        data = data.substr(0, full);
    }
    std::size_t points = data.find(PointsSeparator);
    input.nodelist = data.substr(0, points);
    if (points != std::string_view::npos) input.pointlist = data.substr(points + PointsSeparator.size());
    return input;
}

// The converter as a new process holds it: the in-memory platform's files,
// faults and hooks, and every piece of the converter's own state.
void startAsNewProcess() {
    memory::reset();
    startRun();
}

struct RunResult {
    int exitCode = -1;
    std::string console;
    std::map<std::string, std::string> files;  // every plain file left, with its bytes
    std::size_t written = 0;                  // bytes stored by writes to files
    // What the working files held as the merge renamed its output, when it got that far.
    std::optional<std::string> nodeLines;
    std::optional<std::string> pointLines;
};

// Standard output as the run finds it: taking all, closed at the start, or
// failing once it took `outputTaken` bytes, as a pipe whose reader went away.
enum class Output { Plain, Closed, Failing };

// What happens at the rename of the new VELDRAN.INP: another program puts a
// file of its own under VELDRAN.TMP just before, or the keyboard interrupt is
// pressed just after it or while it is made. Either press comes too late: the
// lines are complete, and the run is done.
enum class Moment { None, TemporarySwapped, InterruptAfter, InterruptDuring };
const std::string SwappedBytes = "another program's file\r\n";

// Everything present before the converter starts: files put and what to do
// to the platform. The plain run has the lists under their usual names only.
struct Setup {
    std::map<std::string, std::string> files;
    std::map<std::string, std::int64_t> times;  // modification times other than the order put
    Output output = Output::Plain;
    std::size_t outputTaken = 0;
    std::vector<std::string> directories;
    std::vector<std::string> arguments;
    std::optional<std::size_t> diskRoom;
    bool lockHeld = false;
    Moment moment = Moment::None;
    std::vector<std::string> timesUnknown;
    bool outputIsTerminal = false;   // VELDRAN.INP stands for a terminal
    bool outputReadOnly = false;     // the user may not write VELDRAN.INP
    bool replaceRefused = false;     // the directory lets no file be replaced
    struct Fault {
        memory::Call call;
        std::size_t nth;
        int error;  // 0: a short read
    };
    std::vector<Fault> faults;
};

Setup plainSetup(const Input& input) {
    Setup setup;
    setup.files[Nodelist] = std::string(input.nodelist);
    if (input.pointlist) setup.files[Pointlist] = std::string(*input.pointlist);
    return setup;
}

RunResult runIn(const Setup& setup) {
    startAsNewProcess();
    for (const auto& [name, bytes] : setup.files) memory::putFile(name, bytes);
    for (const auto& [name, time] : setup.times) memory::setModified(name, time);
    for (const std::string& name : setup.timesUnknown) memory::forgetModified(name);
    if (setup.outputIsTerminal) memory::putTerminal(MapFile);
    if (setup.outputReadOnly) memory::makeReadOnly(MapFile);
    if (setup.replaceRefused) memory::refuseReplace();
    for (const std::string& name : setup.directories) memory::putDirectory(name);
    if (setup.output == Output::Closed) memory::closeStandardOutput();
    if (setup.output == Output::Failing) memory::failStandardOutput(setup.outputTaken, EPIPE);
    if (setup.lockHeld) lockForRun(LockFile);
    if (setup.diskRoom) memory::limitWrites(*setup.diskRoom);
    for (const Setup::Fault& fault : setup.faults) {
        if (fault.error == 0) {
            memory::shortenRead(fault.nth);
        } else {
            memory::failCall(fault.call, fault.nth, fault.error);
        }
    }
    RunResult result;
    memory::beforeReplace([&result, moment = setup.moment] {
        result.nodeLines = memory::fileBytes(NodeLines);
        result.pointLines = memory::fileBytes(PointLines);
        if (moment == Moment::TemporarySwapped) memory::putFile("VELDRAN.TMP", SwappedBytes);
        if (moment == Moment::InterruptDuring) memory::pressInterrupt();
    });
    if (setup.moment == Moment::InterruptAfter) memory::afterReplace([] { memory::pressInterrupt(); });
    std::vector<std::string> words = setup.arguments;
    std::vector<char*> argv;
    char program[] = "nl2veldran";
    argv.push_back(program);
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    try {
        runConverter(static_cast<int>(argv.size()) - 1, argv.data());
    } catch (const memory::ProcessExit& exit) {
        result.exitCode = exit.exitCode;
    }
    result.console = memory::standardOutputBytes();
    for (const std::string& name : memory::fileNames()) result.files[name] = *memory::fileBytes(name);
    result.written = memory::bytesWritten();
    return result;
}

RunResult runOn(const Input& input, std::optional<std::size_t> diskRoom) {
    Setup setup = plainSetup(input);
    setup.diskRoom = diskRoom;
    return runIn(setup);
}

bool has(const RunResult& run, const std::string& name) { return run.files.count(name) != 0; }

bool beginsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Splits a map file at CR LF: every CR has its LF, nothing follows the last
// line end, and no line is longer than the map program reads.
void checkMapLines(const std::string& bytes, const std::string& name) {
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t cr = bytes.find('\r', start);
        if (cr == std::string::npos || cr + 1 >= bytes.size() || bytes[cr + 1] != '\n') {
            fail((name + " has a line without CR LF at byte").c_str(), std::to_string(start));
        }
        if (cr - start > MapLineCapacity) fail((name + " has a line longer than 55 at byte").c_str(), std::to_string(start));
        start = cr + 2;
    }
}

// The files left are exactly `names`, and the lists are as they were put.
void checkFilesLeft(const RunResult& run, const Input& input, std::initializer_list<std::string> names) {
    std::size_t expected = 0;
    for (const std::string& name : names) {
        if (!has(run, name)) fail("a file is missing after the run:", name);
        ++expected;
    }
    if (run.files.size() != expected) {
        std::string left;
        for (const auto& [name, bytes] : run.files) left += name + " ";
        fail("the run left other files than expected:", left);
    }
    if (run.files.at(Nodelist) != input.nodelist) fail("the run changed the nodelist");
    if (input.pointlist && run.files.at(Pointlist) != *input.pointlist) fail("the run changed the point list");
}

void checkExitCode(const RunResult& run, End end) {
    if (run.exitCode != expectedExitCode(end)) fail("the converter ended with exit code", std::to_string(run.exitCode));
}

// A run on a disk with room to spare: converted, or stopped for want of a
// net of the region or of a point list. Every net found puts at least its
// host's line into VELDRAN.II1, so an empty one means none was found.
void checkRun(const RunResult& run, const Input& input) {
    if (!beginsWith(run.console, Opening)) fail("the console does not begin with the phase message");
    if (run.console == Opening + NoNetLine) {
        checkExitCode(run, End::NoNet);
        if (input.pointlist) {
            checkFilesLeft(run, input, {Nodelist, Pointlist, NodeLines, LockFile});
        } else {
            checkFilesLeft(run, input, {Nodelist, NodeLines, LockFile});
        }
        if (!run.files.at(NodeLines).empty() || run.written != 0) fail("a run that found no net wrote node lines");
        return;
    }
    if (!input.pointlist) {
        checkExitCode(run, End::NoPointlist);
        checkFilesLeft(run, input, {Nodelist, NodeLines, LockFile});
        if (run.files.at(NodeLines).empty()) fail("a run that found no net went on to the point phase");
        checkMapLines(run.files.at(NodeLines), NodeLines);
        if (!endsWith(run.console, NoPointlistEnding)) fail("the console does not end with the three attempts and the advice");
        if (run.written != run.files.at(NodeLines).size()) fail("VELDRAN.II1 lost bytes that were written to it");
        return;
    }
    checkExitCode(run, End::Converted);
    checkFilesLeft(run, input, {Nodelist, Pointlist, MapFile, LockFile});
    if (run.files.at(MapFile).empty()) fail("a run that found no net made a map");
    checkMapLines(run.files.at(MapFile), MapFile);
    if (!endsWith(run.console, Closing)) fail("the console does not end with the closing message");
    // The working files together hold what VELDRAN.INP holds, so the merge
    // wrote every line of them exactly once.
    if (run.written != 2 * run.files.at(MapFile).size()) {
        fail("VELDRAN.INP does not hold every working line once; bytes written:", std::to_string(run.written));
    }
}

// The file named by the write failure that ends the console, or nothing.
std::string fileOfWriteFailure(const std::string& console) {
    std::size_t start = console.rfind(WriteFailureLine);
    if (start == std::string::npos || !endsWith(console, "\r\n")) return std::string();
    start += WriteFailureLine.size();
    return console.substr(start, console.size() - 2 - start);
}

// The same run on a disk that filled up: it names the file it was writing and
// stops with what it had written, or it ends as the run with room did. A merge
// that fails leaves no new VELDRAN.INP: its lines went to VELDRAN.TMP, which
// the run removes.
void checkRunOnFullDisk(const RunResult& full, const RunResult& roomy, const Input& input, std::size_t diskRoom) {
    if (diskRoom >= roomy.written) {
        if (full.exitCode != roomy.exitCode || full.console != roomy.console || full.files != roomy.files) {
            fail("a disk with room for every byte changed the run");
        }
        return;
    }
    checkExitCode(full, End::WriteFailed);
    if (full.written != diskRoom) fail("the run stopped before the disk was full; bytes written:", std::to_string(full.written));
    const std::string failed = fileOfWriteFailure(full.console);
    if (failed != NodeLines && failed != PointLines && failed != MapFile) {
        fail("the console does not end with the write failure of a file the run writes");
    }
    const std::string failureLine = WriteFailureLine + failed + "\r\n";
    // Up to the failure the console is the roomy run's; a net line cut short is ended first.
    std::string before = full.console.substr(0, full.console.size() - failureLine.size());
    if (!beginsWith(roomy.console, before) &&
        !(endsWith(before, "\r\n") && beginsWith(roomy.console, before.substr(0, before.size() - 2)))) {
        fail("the console before the write failure differs from the run with room");
    }
    if (failed == MapFile || failed == PointLines) {
        checkFilesLeft(full, input, {Nodelist, Pointlist, NodeLines, PointLines, LockFile});
    } else if (input.pointlist) {
        checkFilesLeft(full, input, {Nodelist, Pointlist, NodeLines, LockFile});
    } else {
        checkFilesLeft(full, input, {Nodelist, NodeLines, LockFile});
    }
    std::size_t stored = 0;
    for (const std::string& name : {NodeLines, PointLines}) {
        if (has(full, name)) stored += full.files.at(name).size();
    }
    if (failed == MapFile) {
        // The working files are complete: together they hold VELDRAN.INP's lines.
        if (stored != roomy.files.at(MapFile).size()) fail("a failed merge did not keep the working files whole");
        return;
    }
    if (stored != full.written) fail("the files left hold fewer bytes than were written");
}

// --- VELDRAN.INP as the working files merged ---

// The lines of a file the run wrote, each ended by CR LF.
std::vector<std::string> linesOf(const std::string& bytes) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < bytes.size();) {
        std::size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) end = bytes.size();
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// A plain model of the key that orders map lines: the address after the
// line's first "(2" (the whole line when it has none) up to a point's '.',
// else up to its ')'; "2:" and the net without its first digit when it has
// four, "/", and the node (at most ten characters) padded to four digits.
std::string plainKeyOf(const std::string& line) {
    std::string s = line;
    std::size_t open = line.find("(2");
    if (open != std::string::npos) s = line.substr(open + 1);
    std::size_t cut = s.find('.');
    if (cut == std::string::npos) cut = s.find(')');
    if (cut == std::string::npos) cut = s.size();
    std::size_t slash = s.find('/');
    std::string prefix = slash < cut ? s.substr(0, slash + 1) : std::string();
    std::size_t nodeStart = slash < cut ? slash + 1 : 0;
    std::string node = s.substr(nodeStart, std::min<std::size_t>(cut - nodeStart, 10));
    std::string key = prefix.size() > 6 ? prefix.substr(0, 2) + prefix.substr(3) : prefix;
    if (node.size() < 4) key += std::string(4 - node.size(), '0');
    return key + node;
}

// The node lines and the point lines merged by key, a node line first of
// equal keys; an empty line ends its file, as it ends the merge's reading.
std::string mergedModel(const std::string& nodeBytes, const std::string& pointBytes) {
    std::vector<std::string> nodes = linesOf(nodeBytes);
    std::vector<std::string> points = linesOf(pointBytes);
    auto firstEmpty = [](std::vector<std::string>& lines) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].empty()) lines.resize(i);
        }
    };
    firstEmpty(nodes);
    firstEmpty(points);
    std::string merged;
    std::size_t n = 0, p = 0;
    while (n < nodes.size() || p < points.size()) {
        bool takePoint = n == nodes.size() || (p < points.size() && plainKeyOf(nodes[n]) > plainKeyOf(points[p]));
        merged += (takePoint ? points[p++] : nodes[n++]) + "\r\n";
    }
    return merged;
}

void checkMergedInKeyOrder(const RunResult& run) {
    if (!run.nodeLines || !run.pointLines) fail("a converted run did not rename its output");
    if (run.files.at(MapFile) != mergedModel(*run.nodeLines, *run.pointLines)) {
        fail("VELDRAN.INP is not the working files merged in key order");
    }
}

// --- changes that must leave VELDRAN.INP as it is ---

// Every '\n' of `bytes` follows a '\r': then CR alone ends the same lines.
bool onlyCrLf(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) return false;
    }
    return true;
}

std::string crOnly(std::string_view bytes) {
    std::string changed;
    for (char ch : bytes) {
        if (ch != '\n') changed += ch;
    }
    return changed;
}

// The first field of every line (up to its first ',') in capitals, as the
// region scan reads keywords.
std::string keywordsInCapitals(std::string_view bytes) {
    std::string changed(bytes);
    bool inFirstField = true;
    for (char& ch : changed) {
        if (ch == '\r') {
            inFirstField = true;
        } else if (ch == ',') {
            inFirstField = false;
        } else if (inFirstField && ch >= 'a' && ch <= 'z') {
            ch = static_cast<char>(ch - 'a' + 'A');
        }
    }
    return changed;
}

enum class Change { AfterCtrlZ, LeadingComment, Capitals, CrOnly, NamesInOtherCase, StaleFiles, OtherWeek };
constexpr int Changes = 7;

// The plain run with `change` made; nothing when it does not apply to these lists.
std::optional<Setup> changedSetup(const Input& input, Change change) {
    Setup setup = plainSetup(input);
    std::string& nodelist = setup.files[Nodelist];
    switch (change) {
        case Change::AfterCtrlZ:
            nodelist += "\x1a" "Zone,2,X\r\nRegion,24,X\r\nHost,2499,X,X,X,49-1-1,9600\r\n,1,X,X,X,49-1-1,9600\r\n";
            return setup;
        case Change::LeadingComment:
            nodelist = ";A comment line\r\n" + nodelist;
            return setup;
        case Change::Capitals:
            nodelist = keywordsInCapitals(nodelist);
            return setup;
        case Change::CrOnly:
            if (!onlyCrLf(nodelist) || (input.pointlist && !onlyCrLf(*input.pointlist))) return std::nullopt;
            nodelist = crOnly(nodelist);
            if (input.pointlist) setup.files[Pointlist] = crOnly(*input.pointlist);
            return setup;
        case Change::NamesInOtherCase:
            setup.files.erase(Nodelist);
            setup.files["nodelist.123"] = std::string(input.nodelist);
            if (input.pointlist) {
                setup.files.erase(Pointlist);
                setup.files["POINTS24.123"] = std::string(*input.pointlist);
            }
            return setup;
        case Change::StaleFiles:
            setup.files[MapFile] = "an earlier run's lines\r\n";
            setup.files["VELDRAN.TMP"] = "a killed run's lines\r\n";
            setup.files[NodeLines] = "49-40#STALE (2:2401/1)\r\n";
            setup.files[PointLines] = "49-40#STALE (2:2401/1.1)P\r\n";
            return setup;
        case Change::OtherWeek:
            if (!input.pointlist) return std::nullopt;
            setup.files.erase(Pointlist);
            setup.files["points24.116"] = std::string(*input.pointlist);
            return setup;
    }
    return std::nullopt;
}

// A run changed so that its lines stay the same ends as the plain run did,
// and makes the same VELDRAN.INP when it converts; the changes that leave
// every name alone keep the console too.
void checkUnchangedBy(const RunResult& plain, const Input& input, Change change) {
    std::optional<Setup> setup = changedSetup(input, change);
    if (!setup) return;
    RunResult changed = runIn(*setup);
    const std::string what = std::to_string(static_cast<int>(change));
    if (changed.exitCode != plain.exitCode) fail("a change that keeps the lines changed the exit code; change", what);
    if (plain.exitCode == ExitDone && (!has(changed, MapFile) || changed.files.at(MapFile) != plain.files.at(MapFile))) {
        fail("a change that keeps the lines changed VELDRAN.INP; change", what);
    }
    bool sameNames = change != Change::NamesInOtherCase && change != Change::OtherWeek;
    if (sameNames && changed.console != plain.console) fail("a change that keeps the lines changed the console; change", what);
}

// --- surroundings chosen by the input ---

// The byte at `index`, 0 past the end.
unsigned char byteAt(std::string_view bytes, std::size_t index) {
    return index < bytes.size() ? static_cast<unsigned char>(bytes[index]) : 0;
}

// The day part of the other week's list, as the converter counts: digit by
// digit, a week before day 1 to 7 being "36x".
std::string otherWeek(std::string day, bool later) {
    if (later) {
        day[2] = static_cast<char>(day[2] + 7);
        if (day[2] > '9') day[2] = static_cast<char>(day[2] - 10), day[1] = static_cast<char>(day[1] + 1);
        if (day[1] > '9') day[1] = static_cast<char>(day[1] - 10), day[0] = static_cast<char>(day[0] + 1);
        if (day[0] > '9') day[0] = '0', day[1] = '0';
    } else {
        day[2] = static_cast<char>(day[2] - 7);
        if (day[2] < '0') day[2] = static_cast<char>(day[2] + 10), day[1] = static_cast<char>(day[1] - 1);
        if (day[1] < '0') day[1] = static_cast<char>(day[1] + 10), day[0] = static_cast<char>(day[0] - 1);
        if (day[0] < '0') day[0] = '3', day[1] = '6';
    }
    return day;
}

// What the surroundings are, for judging the run in them.
struct Surroundings {
    Setup setup;
    std::string nodelistName;              // as put, with its directory part
    std::optional<std::string> pointlistName;
    std::optional<std::string> oldOutput;  // VELDRAN.INP before the run, when a plain file
    bool answersOnly = false;              // a help request or --version
    bool findsNoList = false;              // no word matches the nodelist
    bool listingMayVanish = false;         // a fault says a directory searched is not there
    std::optional<std::string> stillPacked;  // the packed list that is newer than this week's, when a word matches it
    bool directoryInTheWay = false;
    bool writesInPlace = false;            // the merge may write VELDRAN.INP in place
    bool removalMayFail = false;
};

constexpr memory::Call CallKinds[] = {
    memory::Call::OpenForReading, memory::Call::Create,          memory::Call::Read,
    memory::Call::Write,          memory::Call::Close,           memory::Call::FlushToDisk,
    memory::Call::Remove,         memory::Call::Replace,         memory::Call::FlushDirectory,
    memory::Call::CopyPermissions, memory::Call::CopyAttributes, memory::Call::ListDirectory,
    memory::Call::Lock,
};
// ErrorNoSuchFile: the file went away between two calls, as another program may make it.
constexpr int FaultErrors[] = {EIO, ENOSPC, ErrorInterrupted, ErrorShortWrite, ErrorNoSuchFile, 0};

// Days that make the other week's name wrap: the year's first and last weeks,
// and the extensions past 366 that lists also carry.
constexpr const char* EdgeDays[] = {"000", "001", "006", "007", "359", "360", "366", "993", "996", "999"};

// Older than any file put, and newer than any the run writes.
constexpr std::int64_t Oldest = 1;
constexpr std::int64_t Newest = std::int64_t{1} << 60;

// Names beside this week's list that must not be taken for it: `kind` 1 an
// older list of the week before, 2 copies that are no lists, 3 lists whose
// extension reads as a number with a sign or in hex, older, and this week's
// list still packed, newer. All but the copy hold no net, so taking
// one of them changes the end of the run.
void putDecoys(Setup& setup, int kind, const std::string& dir, const std::string& day, std::string_view nodelist) {
    switch (kind) {
        case 1:
            setup.files[dir + "NODELIST." + otherWeek(day, false)] = "";
            setup.times[dir + "NODELIST." + otherWeek(day, false)] = Oldest;
            setup.files[dir + "NODELIST.5"] = "";
            setup.times[dir + "NODELIST.5"] = Oldest;
            break;
        case 2:
            setup.files[dir + "NODELIST." + day + ".gz"] = std::string(nodelist);
            for (const char* name : {"NODELIST", "NODELIST.TXT", "NODELIST.12A", "NODELIST.Z5", "NODELIST.!12",
                                     "NODELIST.A1B", "NODELIST.   ", "NODELIST.-", "NODELIST.$", "NODELIST.$G1"}) {
                setup.files[dir + name] = "";
            }
            // Longer than a name may be: passed over, however new.
            setup.files[dir + "NODELIST." + std::string(75, '7')] = "";
            setup.times[dir + "NODELIST." + std::string(75, '7')] = Newest;
            break;
        case 3:
            for (const char* extension : {"$1F", "$af", "-12", "+05", " 12"}) {
                setup.files[dir + "NODELIST." + extension] = "";
                setup.times[dir + "NODELIST." + extension] = Oldest;
            }
            // Unpacked already: an unpacker gives the list the archive's time.
            setup.files[dir + "NODELIST.Z" + day.substr(1)] = "packed";
            setup.times[dir + "NODELIST.Z" + day.substr(1)] = Newest;
            break;
        default:
            break;
    }
}

// Byte 0 chooses files already there (next week's list still packed among
// them); byte 1 the point list's week, a directory in the way, names beside
// the list, the lists in a directory of their own and a day at a year's
// edge; byte 2 the day; byte 3 the command line and standard output; byte 4
// what happens at the rename, VELDRAN.INP a terminal, not writable or not
// replaceable, and the times of the names beside the list unknown; each
// three bytes after them a fault: its kind, the number of its call, its
// error.
Surroundings surroundingsOf(const Input& input, std::string_view bytes) {
    Surroundings s;
    unsigned char flags = byteAt(bytes, 0);
    unsigned char names = byteAt(bytes, 1);
    unsigned char command = byteAt(bytes, 3);
    char number[4];
    std::snprintf(number, sizeof number, "%03d", byteAt(bytes, 2) * 7 % 366 + 1);
    std::string day = names & 0x80 ? EdgeDays[byteAt(bytes, 2) % std::size(EdgeDays)] : number;
    const std::string dir = names & 0x40 ? "lists/" : "";
    const std::string plainName = std::string(flags & 0x10 ? "nodelist." : "NODELIST.") + day;
    s.nodelistName = dir + plainName;
    s.setup.files[s.nodelistName] = std::string(input.nodelist);
    if (input.pointlist) {
        std::string week = day;
        if ((names & 3) == 1) week = otherWeek(week, false);
        if ((names & 3) == 2) week = otherWeek(week, true);
        s.pointlistName = dir + (flags & 0x40 ? "POINTS24." : "points24.") + week;
        s.setup.files[*s.pointlistName] = std::string(*input.pointlist);
    }
    if (flags & 0x01) s.setup.files[MapFile] = "an earlier run's lines\r\n";
    if (flags & 0x02) s.setup.files["VELDRAN.TMP"] = "a killed run's lines\r\n";
    if (flags & 0x04) {
        s.setup.files[NodeLines] = "49-40#STALE (2:2401/1)\r\n";
        s.setup.files[PointLines] = "49-40#STALE (2:2401/1.1)P\r\n";
    }
    if (flags & 0x08) s.setup.lockHeld = true;
    const int decoys = (names >> 4) & 3;
    putDecoys(s.setup, decoys, dir, day, input.nodelist);
    // Next week's list still packed: files are put in byte order, so it is
    // newer than NODELIST.ddd and older than nodelist.ddd.
    const std::string packed = "NODELIST.A" + otherWeek(day, true).substr(1);
    if (flags & 0x80) s.setup.files[dir + packed] = "packed";
    bool packedIsNewest = (flags & 0x80) && !(flags & 0x10) && decoys != 3;
    if (flags & 0x20) {
        const char* inTheWay[] = {"VELDRAN.TMP", "VELDRAN.INP", "VELDRAN.II1", "VELDRAN.II2"};
        std::string name = inTheWay[(names >> 2) & 3];
        s.setup.files.erase(name);
        s.setup.directories.push_back(name);
        s.directoryInTheWay = true;
    }
    if (s.setup.files.count(MapFile) != 0) s.oldOutput = s.setup.files[MapFile];
    bool matchesPacked = false;
    switch (command & 0x0F) {
        case 0:
            s.findsNoList = !dir.empty();
            matchesPacked = dir.empty();
            break;
        case 1:
            s.setup.arguments = {s.nodelistName};
            break;
        case 2:
            s.setup.arguments = {dir + "nodelist.*"};
            matchesPacked = true;
            break;
        case 3:
            s.setup.arguments = {"README", dir + "NODELIST.???"};
            matchesPacked = true;
            break;
        case 4:
            s.setup.arguments = {"--help"};
            s.answersOnly = true;
            break;
        case 5:
            s.setup.arguments = {"--version"};
            s.answersOnly = true;
            break;
        case 6:
            s.setup.arguments = {"other/*"};
            s.findsNoList = true;
            break;
        case 7:
            s.setup.arguments = {"-h"};
            s.answersOnly = true;
            break;
        case 8:
            s.setup.arguments = {"/?", "nodelist.*"};
            s.answersOnly = true;
            break;
        case 9:
            // One argument holding blanks is several words.
            s.setup.arguments = {" \t" + dir + "NODELIST.*  nothing.here "};
            matchesPacked = true;
            break;
        case 10:
            // A copy is no list, even named.
            s.setup.arguments = {s.nodelistName + ".gz"};
            s.findsNoList = true;
            break;
        case 11:
            // A help word counts only as the first argument.
            s.setup.arguments = {"nothing.here", "--help"};
            s.findsNoList = true;
            break;
        case 12:
            s.setup.arguments = {dir + "NODELIST.*", dir + "nodelist.*"};
            matchesPacked = true;
            break;
        case 13:
            // Only a packed list matches, when there is one.
            s.setup.arguments = {dir + "NODELIST.A*"};
            s.findsNoList = !(flags & 0x80);
            matchesPacked = true;
            break;
        case 14:
            s.setup.arguments = {dir + "NODELIST*"};
            matchesPacked = true;
            break;
        case 15:
            s.setup.arguments = {s.nodelistName + "**"};
            break;
    }
    // With no list matching beside it, the packed list ends discovery however old.
    bool onlyPackedMatches = (command & 0x0F) == 13;
    if ((flags & 0x80) && matchesPacked && (packedIsNewest || onlyPackedMatches)) s.stillPacked = packed;
    constexpr Output outputs[] = {Output::Plain, Output::Closed, Output::Failing, Output::Plain};
    s.setup.output = outputs[(command >> 4) & 3];
    s.setup.outputTaken = static_cast<std::size_t>(command >> 6) * 23;
    unsigned char modes = byteAt(bytes, 4);
    s.setup.moment = static_cast<Moment>(modes & 3);
    s.setup.outputIsTerminal = (modes & 0x04) && !s.directoryInTheWay;
    s.setup.outputReadOnly = (modes & 0x08) && !s.setup.outputIsTerminal && s.oldOutput;
    s.setup.replaceRefused = modes & 0x10;
    if (modes & 0x20) {
        for (const auto& [name, time] : s.setup.times) {
            if (time == Oldest) s.setup.timesUnknown.push_back(name);
        }
    }
    if (s.setup.outputIsTerminal) {
        s.setup.files[MapFile] = std::string();
        s.oldOutput = std::string();
    }
    // A directory that refuses to replace makes the merge write in place only over a file that is there.
    s.writesInPlace = s.setup.outputIsTerminal || (s.setup.replaceRefused && s.oldOutput);
    for (std::size_t at = 5; at + 2 < bytes.size() && s.setup.faults.size() < 4; at += 3) {
        memory::Call call = CallKinds[byteAt(bytes, at) % std::size(CallKinds)];
        std::size_t nth = byteAt(bytes, at + 1) % 64 + 1;
        int error = FaultErrors[byteAt(bytes, at + 2) % std::size(FaultErrors)];
        if (error == 0 && call != memory::Call::Read) error = EACCES;
        s.setup.faults.push_back(Setup::Fault{call, nth, error});
        if (call == memory::Call::CopyAttributes) s.writesInPlace = true;
        if (call == memory::Call::Remove) s.removalMayFail = true;
        if (call == memory::Call::ListDirectory && error == ErrorNoSuchFile) s.listingMayVanish = true;
    }
    return s;
}

bool isPrefix(const std::string& start, const std::string& text) { return text.compare(0, start.size(), start) == 0; }

// What the console says when the run ends before it touches a file, when
// nothing fails: an answer ends the run before anything else.
std::optional<std::string> earlyEnding(const Surroundings& s) {
    if (s.answersOnly) return std::nullopt;
    if (s.findsNoList) return "Es konnte keine NODELIST gefunden werden !!!\r\n";
    if (s.stillPacked) return *s.stillPacked + " ist noch gepackt - bitte erst auspacken !!!\r\n";
    if (s.setup.lockHeld) return "VELDRAN.INP wird schon von einem anderen Lauf erstellt !!!\r\n";
    return std::nullopt;
}

int earlyExitCode(const Surroundings& s) {
    if (s.findsNoList) return ExitNoNodelist;
    if (s.stillPacked) return ExitFileFailed;
    return ExitOtherRun;
}

// An answer ends with 0 when standard output took all of it, else with 2;
// what it took is the start of the answer a plain standard output gets.
void checkAnswer(const Surroundings& s, const RunResult& run) {
    if (s.setup.output == Output::Plain) {
        if (run.exitCode != ExitDone && run.exitCode != ExitInterrupted) {
            fail("an answer ended with", std::to_string(run.exitCode));
        }
        bool version = s.setup.arguments[0] == "--version";
        if (version ? !beginsWith(run.console, "nl2veldran ") || run.console.find("\r\n") != run.console.size() - 2
                    : !beginsWith(run.console, "Aufruf: nl2veldran") || !endsWith(run.console, "255 abgebrochen\r\n")) {
            fail("an answer says something else:", run.console);
        }
        return;
    }
    Setup plainOutput = s.setup;
    plainOutput.output = Output::Plain;
    const RunResult answer = runIn(plainOutput);
    if (s.setup.output == Output::Closed) {
        if (run.exitCode != ExitFileFailed || !run.console.empty()) {
            fail("an answer to a closed output ended with", std::to_string(run.exitCode));
        }
        return;
    }
    bool whole = s.setup.outputTaken >= answer.console.size();
    if (run.exitCode != (whole ? answer.exitCode : ExitFileFailed)) {
        fail("an answer cut short ended with", std::to_string(run.exitCode));
    }
    if (run.console != answer.console.substr(0, s.setup.outputTaken)) {
        fail("an answer cut short is not the start of the answer");
    }
}

// Whatever the surroundings, the lists stay as they were; a run answers, or
// ends with one of its exit codes; VELDRAN.INP is the plain run's when the
// run says it is done, and else as it was (or, written in place, a part of
// the new one); no VELDRAN.TMP is left that was not there, unless the
// interrupt ended the run. Where nothing fails, a run that ends early says
// why, and one in surroundings that change nothing of its lists ends as the
// plain run did.
void checkRunIn(const Surroundings& s, const RunResult& run, const RunResult& plain) {
    for (const auto& [name, bytes] : s.setup.files) {
        bool list = name == s.nodelistName || (s.pointlistName && name == *s.pointlistName);
        if (list && (!has(run, name) || run.files.at(name) != bytes)) fail("the run changed a list:", name);
    }
    const int code = run.exitCode;
    if (code != ExitDone && code != ExitNoNodelist && code != ExitFileFailed && code != ExitOtherRun &&
        code != ExitInterrupted) {
        fail("the converter ended with exit code", std::to_string(code));
    }
    if (code == ExitNoNodelist && !s.findsNoList && !s.listingMayVanish) {
        fail("a run whose nodelist is there found none");
    }
    if (code == ExitOtherRun && !s.setup.lockHeld) fail("a run alone in its directory met another");
    const bool nothingFails = s.setup.faults.empty() && s.setup.output != Output::Failing;
    std::optional<std::string> early = earlyEnding(s);
    if (s.answersOnly) {
        checkAnswer(s, run);
    } else if (early && nothingFails) {
        if (code != earlyExitCode(s)) fail("a run that ends early ended with", std::to_string(code));
        if (run.console != (s.setup.output == Output::Closed ? std::string() : *early)) {
            fail("a run that ends early says", run.console);
        }
    } else if (early && code == ExitDone) {
        fail("a run that must end early converted");
    }
    // A lock cut short by the interrupt ends the run as the interrupt does.
    bool lockFails = s.setup.faults.size() == 1 && s.setup.faults[0].call == memory::Call::Lock &&
                     s.setup.faults[0].nth == 1 && s.setup.faults[0].error != ErrorInterrupted;
    if (lockFails && !early && !s.answersOnly && s.setup.output == Output::Plain &&
        (code != ExitFileFailed || run.console != "Schreibfehler:VELDRAN.LCK\r\n")) {
        fail("a lock that fails is not named; the run said", run.console);
    }
    bool touchesNothing = s.answersOnly || early.has_value();
    if (touchesNothing) {
        for (const auto& [name, bytes] : run.files) {
            auto before = s.setup.files.find(name);
            bool lock = name == LockFile && s.setup.lockHeld;
            if (!lock && (before == s.setup.files.end() || before->second != bytes)) fail("a run that does not convert changed", name);
        }
        return;
    }
    const Moment moment = s.setup.moment;
    const bool renames = !s.writesInPlace && !s.setup.outputReadOnly;
    if (nothingFails && !s.directoryInTheWay) {
        bool sameEnd = !s.setup.outputReadOnly && (moment != Moment::TemporarySwapped || !renames);
        if (sameEnd && code != plain.exitCode) {
            fail("surroundings that change nothing changed the exit code to", std::to_string(code));
        }
        if (s.setup.output == Output::Closed && !run.console.empty()) fail("a closed standard output took bytes");
        // A run that would convert fails at its output, and names it.
        bool failsAtOutput = s.setup.outputReadOnly || (renames && moment == Moment::TemporarySwapped);
        bool named = s.setup.output != Output::Plain || endsWith(run.console, "Schreibfehler:VELDRAN.INP\r\n");
        if (failsAtOutput && plain.exitCode == ExitDone && (code != ExitFileFailed || !named)) {
            fail("a VELDRAN.INP that cannot be written or is not the run's own is not named; exit code",
                 std::to_string(code));
        }
    }
    bool converted = code == ExitDone;
    if (converted) {
        if (plain.exitCode != ExitDone) fail("a run in other surroundings converted what the plain run did not");
        if (!has(run, MapFile) || run.files.at(MapFile) != plain.files.at(MapFile)) {
            fail("a converted run in other surroundings made another VELDRAN.INP");
        }
        if (s.setup.output == Output::Plain && !endsWith(run.console, Closing)) {
            fail("a converted run does not end with the closing message");
        }
        if (!s.removalMayFail && (has(run, NodeLines) || has(run, PointLines))) fail("a converted run left its working files");
    } else if (has(run, MapFile) ? !s.oldOutput || run.files.at(MapFile) != *s.oldOutput : s.oldOutput.has_value()) {
        bool fromPlain = has(run, MapFile) && plain.exitCode == ExitDone;
        bool partOfTheNew = fromPlain && s.writesInPlace && isPrefix(run.files.at(MapFile), plain.files.at(MapFile));
        // The other program's file went over VELDRAN.INP, not ours.
        bool swapped = moment == Moment::TemporarySwapped && has(run, MapFile) && run.files.at(MapFile) == SwappedBytes;
        if (!partOfTheNew && !swapped) fail("a run that failed changed VELDRAN.INP");
    }
    // After the interrupt nothing more is removed: the next run takes VELDRAN.TMP away.
    if (has(run, "VELDRAN.TMP") && !s.removalMayFail && code != ExitInterrupted) {
        auto before = s.setup.files.find("VELDRAN.TMP");
        if (before == s.setup.files.end() || before->second != run.files.at("VELDRAN.TMP")) {
            fail("the run left a VELDRAN.TMP of its own");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input = inputOf(std::string_view(reinterpret_cast<const char*>(data), size));
    RunResult roomy = runOn(input, std::nullopt);
    checkRun(roomy, input);
    if (roomy.exitCode == ExitDone) checkMergedInKeyOrder(roomy);
    // One change for each input, so each costs one run more.
    checkUnchangedBy(roomy, input, static_cast<Change>(size % Changes));
    if (input.diskRoom) checkRunOnFullDisk(runOn(input, input.diskRoom), roomy, input, *input.diskRoom);
    if (input.surroundings) {
        Surroundings surroundings = surroundingsOf(input, *input.surroundings);
        checkRunIn(surroundings, runIn(surroundings.setup), roomy);
    }
    return 0;
}
