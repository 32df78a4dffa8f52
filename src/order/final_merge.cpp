#include "order/final_merge.h"

#include "mapline/address_key.h"
#include "platform/platform.h"
#include "state/run_state.h"

namespace nl2veldran {

namespace {

constexpr const char* OutputName = "VELDRAN.INP";
// Takes the new lines until they are complete on disk.
constexpr const char* TemporaryName = "VELDRAN.TMP";

// In the merge the slots hold other files than in the phases before.
LineFile& output = listSlot.file;           // VELDRAN.TMP or VELDRAN.INP, written
LineFile& nodeLines = runSlot.file;         // VELDRAN.II1, read
LineFile& pointLines = secondRunSlot.file;  // VELDRAN.II2, read

void closeIfOpen(LineFile& file) {
    if (file.state != FileState::Closed) close(file);
}

void writeOutput(TextView line) { writeLine(output, line); }

// A working file's line not yet written, looked at where it was read, and its key.
struct Pending {
    LineFile& file;
    TextView line;
    Text spill;  // holds the line when it was copied out of the buffer
    Text key;
};

// The next line of the file, or an empty pending line once the file is
// exhausted or a failure is latched.
void advance(Pending& pending) {
    if (!readNextLineView(pending.file, pending.line, pending.spill)) pending.line = TextView();
    pending.key = addressKeyOf(pending.line);
}

// Writes the pending line and whatever its file still holds.
void copyRest(Pending& pending) {
    if (pending.line.length == 0) return;
    writeOutput(pending.line);
    while (readNextLineView(pending.file, pending.line, pending.spill)) writeOutput(pending.line);
}

void mergeLines() {
    Pending node{nodeLines, TextView(), Text(), Text()};
    Pending point{pointLines, TextView(), Text(), Text()};
    // The first line of each, as a read that makes no end test first.
    advance(node);
    advance(point);
    while (node.line.length > 0 && point.line.length > 0) {
        if (compare(node.key, point.key) == Order::Greater) {
            writeOutput(point.line);
            advance(point);
        } else {
            writeOutput(node.line);
            advance(node);
        }
    }
    copyRest(node);
    copyRest(point);
}

// Replacing a link would cut it, and a file with other names would lose its
// tie to them; devices and pipes cannot be replaced at all. A file the user
// may not write is not replaced either: writing it in place fails, as it should.
bool replacedWhole(EntryKind kind) {
    if (kind == EntryKind::Missing) return true;
    return kind == EntryKind::PlainFile && mayWriteTo(OutputName);
}

// The latched failure as the user is to see it: VELDRAN.TMP is ours, the file
// the user knows is VELDRAN.INP.
MergeOutcome failedWith(LatchedFailure failure) {
    if (equals(failure.name, TemporaryName)) assign(failure.name, OutputName);
    return MergeOutcome{false, failure};
}

}  // namespace

MergeOutcome mergeIntermediates() {
    // The working files are opened first: when one does not open (or any
    // failure is already latched), VELDRAN.INP is not touched for a merge
    // that cannot happen.
    openSlot(runSlot, "VELDRAN.II1", SlotMode::Read);
    openSlot(secondRunSlot, "VELDRAN.II2", SlotMode::Read);
    if (fileStatus != 0) {
        LatchedFailure failure = latchedFailure;
        closeIfOpen(nodeLines);
        closeIfOpen(pointLines);
        return failedWith(failure);
    }

    EntryKind kind = kindOf(OutputName);
    if (!replacedWhole(kind)) {
        openSlot(listSlot, OutputName, SlotMode::Write);
        mergeLines();
        close(output);
        close(nodeLines);
        close(pointLines);
        if (fileStatus != 0) return failedWith(latchedFailure);
        return MergeOutcome{true, {}};
    }

    openSlot(listSlot, TemporaryName, SlotMode::WriteNew);
    bool created = output.state == FileState::Writing;
    // Before the first line, so the new lines are never readable by more
    // users than the old ones were.
    if (kind == EntryKind::PlainFile) copyPermissionsOf(output, OutputName);
    mergeLines();
    forceToDisk(output);
    closeIfOpen(output);
    close(nodeLines);
    close(pointLines);
    renameOver(output, OutputName);
    if (fileStatus == 0) return MergeOutcome{true, {}};

    LatchedFailure failure = latchedFailure;
    if (created && equals(output.name, TemporaryName)) erase(output);
    return failedWith(failure);
}

void eraseIntermediates() {
    erase(nodeLines);
    erase(pointLines);
}

}  // namespace nl2veldran
