#include "merge/final_merge.h"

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

// Writes the pending line and whatever its file still holds: the lines that
// stand whole in the buffer in one go, the one that crosses its end alone.
void copyRest(Pending& pending, MergeSteps steps) {
    if (pending.line.length == 0) return;
    if (steps == MergeSteps::LineByLine) return copyLineByLine(pending);
    writeOutput(pending.line);
    for (;;) {
        TextView ahead = bufferedBytes(pending.file);
        const unsigned char* run = ahead.data;
        TextView line;
        while (nextBufferedLine(ahead, line)) continue;
        int taken = static_cast<int>(ahead.data - run);
        if (taken > 0) {
            writeLines(listFile, TextView(run, taken));
            takeBuffered(pending.file, taken);
        }
        if (!readNextLineView(pending.file, pending.line, pending.spill)) return;
        writeOutput(pending.line);
    }
}

// Writes the pending line and, in one go, the lines after it in its file's
// buffer that still go before the other file's pending line: those whose key
// is less than `other`'s, or equal to it when `firstOnEqual`. Leaves the next
// line pending.
void writeRun(Pending& pending, const Text& other, bool firstOnEqual) {
    writeOutput(pending.line);
    TextView ahead = bufferedBytes(pending.file);
    const unsigned char* run = ahead.data;
    int taken = 0;
    TextView line;
    Text key = pending.key;
    KeyHint hint = pending.hint;
    // An empty line ends its file for the merge: advance takes it.
    while (nextKeyedLine(ahead, line, key, hint) && line.length > 0) {
        Order order = compare(key, other);
        if (order == Order::Greater || (order == Order::Equal && !firstOnEqual)) {
            if (taken > 0) writeLines(listFile, TextView(run, taken));
            takeBuffered(pending.file, taken + line.length + 2);
            if (fileStatus != 0) line = TextView();
            pending.line = line;
            pending.key = key;
            pending.hint = hint;
            return;
        }
        taken = static_cast<int>(ahead.data - run);
    }
    if (taken > 0) {
        writeLines(listFile, TextView(run, taken));
        takeBuffered(pending.file, taken);
    }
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
