#include "merge/final_merge.h"

#include <functional>

#include "order/address_key.h"
#include "platform/platform.h"
#include "state/run_state.h"

namespace nl2veldran {

namespace {

constexpr const char* OutputName = "VELDRAN.INP";
// Takes the new lines until they are complete on disk.
constexpr const char* TemporaryName = "VELDRAN.TMP";

// In the merge listFile writes VELDRAN.TMP or VELDRAN.INP, runFile reads
// VELDRAN.II1 (the node lines) and secondRunFile VELDRAN.II2 (the point lines).

void closeIfOpen(LineFile& file) {
    if (file.state != FileState::Closed) close(file);
}

void writeOutput(TextView line) { writeLine(listFile, line); }

// A working file's line not yet written, looked at where it was read, and its key.
struct Pending {
    LineFile& file;
    TextView line;
    Text spill;  // holds the line when it was copied out of the buffer
    Text key;
    KeyHint hint;  // goes with key
};

// The next line of the file, or an empty pending line once the file is
// exhausted or a failure is latched.
void advance(Pending& pending) {
    if (!readNextLineView(pending.file, pending.line, pending.spill)) pending.line = TextView();
    pending.key = addressKeyOf(pending.line);
    pending.hint = KeyHint();
}

// Writes the pending line and whatever its file still holds, one by one.
void copyLineByLine(Pending& pending) {
    writeOutput(pending.line);
    while (readNextLineView(pending.file, pending.line, pending.spill)) writeOutput(pending.line);
}

// True when the pending line stands in its file's buffer with its CR LF
// right before `ahead`, the bytes not yet taken: it then goes out with them.
bool standsBefore(const Pending& pending, TextView ahead) {
    const unsigned char* buffer = pending.file.buffer;
    std::less<const unsigned char*> before;
    return fileStatus == 0 && !before(pending.line.data, buffer) &&
           before(pending.line.data, buffer + pending.file.bufferSize) &&
           pending.line.data + pending.line.length + 2 == ahead.data && ahead.data[-2] == '\r' &&
           ahead.data[-1] == '\n';
}

// Where the bytes of a run start: at the pending line when it stands right
// before `ahead`; otherwise the pending line is written first, alone.
const unsigned char* runStart(const Pending& pending, TextView ahead) {
    if (standsBefore(pending, ahead)) return pending.line.data;
    writeOutput(pending.line);
    return ahead.data;
}

// Writes the whole lines from `run` up to `written` and takes the bytes of
// `ahead` up to `taken` from the file's buffer.
void endRun(Pending& pending, const unsigned char* run, const unsigned char* written, TextView ahead,
            const unsigned char* taken) {
    if (written > run) writeLines(listFile, TextView(run, static_cast<int>(written - run)));
    takeBuffered(pending.file, static_cast<int>(taken - ahead.data));
}

// Writes the pending line and whatever its file still holds: the lines that
// stand whole in the buffer in one go, the one that crosses its end alone.
void copyRest(Pending& pending, MergeSteps steps) {
    if (pending.line.length == 0) return;
    if (steps == MergeSteps::LineByLine) return copyLineByLine(pending);
    do {
        TextView ahead = bufferedBytes(pending.file);
        const unsigned char* run = runStart(pending, ahead);
        TextView rest = ahead;
        TextView line;
        while (nextBufferedLine(rest, line)) continue;
        endRun(pending, run, rest.data, ahead, rest.data);
    } while (readNextLineView(pending.file, pending.line, pending.spill));
}

// Writes the pending line and, in one go, the lines after it in its file's
// buffer that still go before the other file's pending line: those whose key
// is less than `other`'s, or equal to it when `firstOnEqual`. Leaves the next
// line pending.
void writeRun(Pending& pending, const Text& other, bool firstOnEqual) {
    TextView ahead = bufferedBytes(pending.file);
    const unsigned char* run = runStart(pending, ahead);
    TextView rest = ahead;
    TextView line;
    const unsigned char* lineStart = rest.data;
    // The pending line goes first, and so does a line of the same key. An
    // empty line ends its file for the merge: advance takes it.
    for (KeyedCut cut; (cut = nextKeyedLine(rest, line, pending.key, pending.hint)) != KeyedCut::None &&
                       line.length > 0;
         lineStart = rest.data) {
        if (cut == KeyedCut::SameKey) continue;
        Order order = compare(pending.key, other);
        if (order == Order::Greater || (order == Order::Equal && !firstOnEqual)) {
            // The line is taken, but stays where it is, right before the
            // bytes the next run of this file starts with.
            endRun(pending, run, lineStart, ahead, rest.data);
            pending.line = fileStatus != 0 ? TextView() : line;
            return;
        }
    }
    endRun(pending, run, lineStart, ahead, lineStart);
    advance(pending);
}

// Writes the lines of both working files merged by key, on equal keys the
// node's line first.
void mergeLines(MergeSteps steps) {
    Pending node{runFile, TextView(), Text(), Text(), KeyHint()};
    Pending point{secondRunFile, TextView(), Text(), Text(), KeyHint()};
    // The first line of each, as a read that makes no end test first.
    advance(node);
    advance(point);
    while (node.line.length > 0 && point.line.length > 0) {
        bool pointFirst = compare(node.key, point.key) == Order::Greater;
        if (steps == MergeSteps::LineByLine) {
            Pending& first = pointFirst ? point : node;
            writeOutput(first.line);
            advance(first);
        } else if (pointFirst) {
            writeRun(point, node.key, false);
        } else {
            writeRun(node, point.key, true);
        }
    }
    copyRest(node, steps);
    copyRest(point, steps);
}

// Replacing a link would cut it, and a file with other names would lose its
// tie to them; devices and pipes cannot be replaced at all. A file the user
// may not write is not replaced either: writing it in place fails, as it
// should. One that the directory does not let us replace (a sticky directory,
// another owner) is written in place, which its owner allows.
bool replacedWhole(EntryKind kind) {
    if (kind == EntryKind::Missing) return true;
    return kind == EntryKind::PlainFile && mayWriteTo(OutputName) && mayReplace(OutputName);
}

// The latched failure as the user is to see it: VELDRAN.TMP is ours, the file
// the user knows is VELDRAN.INP.
MergeOutcome failedWith(LatchedFailure failure) {
    if (equals(failure.name, TemporaryName)) assign(failure.name, OutputName);
    return MergeOutcome{false, failure};
}

// Closes the three files; the merge is complete when nothing failed.
MergeOutcome closeAll() {
    closeIfOpen(listFile);
    close(runFile);
    close(secondRunFile);
    if (fileStatus != 0) return failedWith(latchedFailure);
    return MergeOutcome{true, {}};
}

MergeOutcome writeInPlace(MergeSteps steps) {
    // Emptied only for a merge that can still write it: a latched failure
    // would drop every line and lose the old file for nothing.
    if (fileStatus != 0) return closeAll();
    openSlot(listFile, OutputName, SlotMode::Write);
    mergeLines(steps);
    return closeAll();
}

// Creates VELDRAN.TMP with the access of the VELDRAN.INP of `kind`, before
// the first line, so the new lines are never readable by more users than the
// old ones were. False, with VELDRAN.TMP removed again, when the old file's
// extended attributes cannot all be carried over: a reader that an access
// list lets in would be shut out, or one it shuts out let in.
bool startReplacement(EntryKind kind) {
    openSlot(listFile, TemporaryName, SlotMode::WriteNew);
    if (kind != EntryKind::PlainFile || listFile.state != FileState::Writing) return true;
    copyPermissionsOf(listFile, OutputName);
    if (fileStatus != 0 || copyAttributesOf(listFile, OutputName)) return true;
    close(listFile);
    erase(listFile);
    return false;
}

// Writes the lines to VELDRAN.TMP, forces them to the disk and renames the
// file over VELDRAN.INP. On a failure the VELDRAN.TMP this merge created is
// removed; one that is no longer ours, since the rename took it, is left.
MergeOutcome replaceOutput(MergeSteps steps) {
    bool created = listFile.state == FileState::Writing;
    mergeLines(steps);
    forceToDisk(listFile);
    close(runFile);
    close(secondRunFile);
    renameOver(listFile, OutputName);
    if (fileStatus == 0) return MergeOutcome{true, {}};

    LatchedFailure failure = latchedFailure;
    if (created && equals(listFile.name, TemporaryName)) erase(listFile);
    return failedWith(failure);
}

}  // namespace

MergeOutcome mergeIntermediates(MergeSteps steps) {
    // The working files are opened first: when one does not open (or any
    // failure is already latched), VELDRAN.INP is not touched for a merge
    // that cannot happen.
    openSlot(runFile, "VELDRAN.II1", SlotMode::ReadBack);
    openSlot(secondRunFile, "VELDRAN.II2", SlotMode::ReadBack);
    if (fileStatus != 0) {
        LatchedFailure failure = latchedFailure;
        closeIfOpen(runFile);
        closeIfOpen(secondRunFile);
        return failedWith(failure);
    }
    EntryKind kind = kindOf(OutputName);
    if (replacedWhole(kind) && startReplacement(kind)) return replaceOutput(steps);
    return writeInPlace(steps);
}

void eraseIntermediates() {
    erase(runFile);
    erase(secondRunFile);
}

}  // namespace nl2veldran
