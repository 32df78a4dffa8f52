// The whole conversion on fuzzed lists, in memory. The input is
//     nodelist [~POINTS~ point list] [~FULL~ digits]
// The nodelist becomes NODELIST.123 and the point list points24.123; without
// the separator there is no point list. The converter runs as a fresh process
// would until its end comes back as memory::ProcessExit, and the harness judges
// what the run left: its exit code, its console, the files and their bytes.
// With "~FULL~" the run is repeated on a disk that stores only that many bytes
// more, and must then fail and name the file, or end as the first run did.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "driver/run_driver.h"
#include "files/console.h"
#include "mapline/sorted_run.h"
#include "platform/in_memory.h"
#include "state/run_state.h"

using namespace nl2veldran;

namespace {

constexpr std::string_view PointsSeparator = "~POINTS~";
constexpr std::string_view FullSeparator = "~FULL~";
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
};

Input inputOf(std::string_view data) {
    Input input;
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

// Gives `object` the value it holds when a process starts.
template <typename T>
void renew(T& object) {
    std::destroy_at(&object);
    std::construct_at(&object);
}

// Everything the converter keeps between calls, as a new process holds it:
// the status, the console, the slots and their buffers, the run and its
// pool, the names and the scan state. The console's own end flag is set
// anew by openConsole.
void startAsNewProcess() {
    memory::reset();
    takeStatus();
    renew(latchedFailure);
    renew(console);
    renew(listSlot);
    renew(runSlot);
    renew(secondRunSlot);
    discardRun();
    // Clamped to the pool's real size: the whole pool, as at the start.
    limitEntryPool(std::numeric_limits<int>::max());
    renew(nodelistName);
    renew(nodelistDirectory);
    renew(pointlistName);
    renew(currentLine);
    renew(currentNet);
    renew(bossNode);
    // The same values as the state's initialisers.
    startNodePhase();
}

struct RunResult {
    int exitCode = -1;
    std::string console;
    std::map<std::string, std::string> files;  // every plain file left, with its bytes
    std::size_t written = 0;                  // bytes stored by writes to files
};

RunResult runOn(const Input& input, std::optional<std::size_t> diskRoom) {
    startAsNewProcess();
    memory::putFile(Nodelist, input.nodelist);
    if (input.pointlist) memory::putFile(Pointlist, *input.pointlist);
    if (diskRoom) memory::limitWrites(*diskRoom);
    RunResult result;
    char program[] = "nl2veldran";
    char* argv[] = {program, nullptr};
    try {
        runConverter(1, argv);
    } catch (const memory::ProcessExit& exit) {
        result.exitCode = exit.exitCode;
    }
    result.console = memory::standardOutputBytes();
    for (const std::string& name : memory::fileNames()) result.files[name] = *memory::fileBytes(name);
    result.written = memory::bytesWritten();
    return result;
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input = inputOf(std::string_view(reinterpret_cast<const char*>(data), size));
    RunResult roomy = runOn(input, std::nullopt);
    checkRun(roomy, input);
    if (input.diskRoom) checkRunOnFullDisk(runOn(input, input.diskRoom), roomy, input, *input.diskRoom);
    return 0;
}
