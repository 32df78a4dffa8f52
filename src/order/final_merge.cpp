#include "order/final_merge.h"

#include "driver/run_state.h"
#include "order/address_key.h"
#include "text/line_file.h"

namespace {

void openSlot(LineFile& file, TextView name, unsigned char* buffer, bool forWriting) {
    bind(file, name);
    if (forWriting) {
        openWrite(file);
    } else {
        openRead(file);
    }
    attachBuffer(file, buffer, SlotBufferSize);
}

void closeIfOpen(LineFile& file) {
    if (file.state != FileState::Closed) close(file);
}

void writeOutput(const Text& line) {
    writeText(listFile, line, 0);
    endLine(listFile);
}

// The next line of `file` into `pending`, or an empty pending line at its end.
void advance(LineFile& file, Text& pending) {
    if (atEnd(file)) {
        assign(pending, "");
    } else {
        readLine(file, pending);
    }
}

// Writes the pending line and whatever `file` still holds.
void copyRest(LineFile& file, const Text& pending) {
    if (pending.length() == 0) return;
    writeOutput(pending);
    Text line;
    while (fileStatus == 0 && !atEnd(file)) {
        readLine(file, line);
        writeOutput(line);
    }
}

}  // namespace

void mergeIntermediates() {
    // The working files are opened first: when one does not open (or any
    // failure is already latched), the last run's VELDRAN.INP is not emptied
    // for a merge that cannot happen.
    openSlot(runFile, "VELDRAN.II1", runBuffer, false);
    openSlot(secondRunFile, "VELDRAN.II2", secondRunBuffer, false);
    if (fileStatus != 0) {
        closeIfOpen(runFile);
        closeIfOpen(secondRunFile);
        return;
    }
    openSlot(listFile, "VELDRAN.INP", listBuffer, true);

    Text nodeLine;
    Text pointLine;
    readLine(runFile, nodeLine);
    readLine(secondRunFile, pointLine);
    // Keys change only when their pending line does.
    Text nodeKey = addressKeyOf(nodeLine);
    Text pointKey = addressKeyOf(pointLine);
    while (nodeLine.length() > 0 && pointLine.length() > 0) {
        if (compare(nodeKey, pointKey) == Order::Greater) {
            writeOutput(pointLine);
            advance(secondRunFile, pointLine);
            pointKey = addressKeyOf(pointLine);
        } else {
            writeOutput(nodeLine);
            advance(runFile, nodeLine);
            nodeKey = addressKeyOf(nodeLine);
        }
    }
    copyRest(runFile, nodeLine);
    copyRest(secondRunFile, pointLine);

    close(listFile);
    close(runFile);
    close(secondRunFile);
}

void eraseIntermediates() {
    erase(runFile);
    erase(secondRunFile);
}
