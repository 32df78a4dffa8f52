#include "order/final_merge.h"

#include "mapline/address_key.h"
#include "state/run_state.h"

namespace nl2veldran {

namespace {

// In the merge the slots hold other files than in the phases before.
LineFile& output = listSlot.file;           // VELDRAN.INP, written
LineFile& nodeLines = runSlot.file;         // VELDRAN.II1, read
LineFile& pointLines = secondRunSlot.file;  // VELDRAN.II2, read

void closeIfOpen(LineFile& file) {
    if (file.state != FileState::Closed) close(file);
}

void writeOutput(const Text& line) {
    writeText(output, line, 0);
    endLine(output);
}

// The next line of `file` into `pending`; an empty pending line once the file
// is exhausted or a failure is latched.
void advance(LineFile& file, Text& pending) {
    if (!readNextLine(file, pending)) assign(pending, "");
}

// Writes the pending line and whatever `file` still holds.
void copyRest(LineFile& file, const Text& pending) {
    if (pending.length() == 0) return;
    writeOutput(pending);
    Text line;
    while (readNextLine(file, line)) writeOutput(line);
}

}  // namespace

void mergeIntermediates() {
    // The working files are opened first: when one does not open (or any
    // failure is already latched), the last run's VELDRAN.INP is not emptied
    // for a merge that cannot happen.
    openSlot(runSlot, "VELDRAN.II1", SlotMode::Read);
    openSlot(secondRunSlot, "VELDRAN.II2", SlotMode::Read);
    if (fileStatus != 0) {
        closeIfOpen(nodeLines);
        closeIfOpen(pointLines);
        return;
    }
    openSlot(listSlot, "VELDRAN.INP", SlotMode::Write);

    Text nodeLine;
    Text pointLine;
    readLine(nodeLines, nodeLine);
    readLine(pointLines, pointLine);
    // Keys change only when their pending line does.
    Text nodeKey = addressKeyOf(nodeLine);
    Text pointKey = addressKeyOf(pointLine);
    while (nodeLine.length() > 0 && pointLine.length() > 0) {
        if (compare(nodeKey, pointKey) == Order::Greater) {
            writeOutput(pointLine);
            advance(pointLines, pointLine);
            pointKey = addressKeyOf(pointLine);
        } else {
            writeOutput(nodeLine);
            advance(nodeLines, nodeLine);
            nodeKey = addressKeyOf(nodeLine);
        }
    }
    copyRest(nodeLines, nodeLine);
    copyRest(pointLines, pointLine);

    close(output);
    close(nodeLines);
    close(pointLines);
}

void eraseIntermediates() {
    erase(nodeLines);
    erase(pointLines);
}

}  // namespace nl2veldran
