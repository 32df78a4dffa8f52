#include "state/run_state.h"

#include <cassert>
#include <memory>

namespace nl2veldran {

Text nodelistName;
std::string nodelistDirectory;
Text pointlistName;
Text currentLine;

std::uint8_t currentZone = 0;
ShortText<4> currentNet;
ShortText<4> bossNode;
bool bossOutsideRegion = false;
bool keepScanning = true;
bool hostPending = false;
bool hubPending = false;
NetParts netParts;
BossParts bossParts;
SortedRun sortedRun;
EntryPool entryPool;

FileSlot listFile;
FileSlot runFile;
FileSlot secondRunFile;

namespace {

// Gives `object` the value its initialisers give it, as in a new process; a
// text's cells past its length, which nothing reads, may keep their bytes.
template <typename T>
void renew(T& object) {
    std::destroy_at(&object);
    std::construct_at(&object);
}

}  // namespace

// Every definition above has its line here: a piece left out would carry a
// run's value into the next one. A scalar is given its definition's value.
void startRun() {
    startFiles();
    renew(nodelistName);
    renew(nodelistDirectory);
    renew(pointlistName);
    renew(currentLine);
    currentZone = 0;
    renew(currentNet);
    renew(bossNode);
    bossOutsideRegion = false;
    keepScanning = true;
    hostPending = false;
    hubPending = false;
    renew(netParts);
    renew(bossParts);
    renew(sortedRun);
    renew(entryPool);
    renew(listFile);
    renew(runFile);
    renew(secondRunFile);
}

void startNodePhase() {
    currentZone = 0;
    keepScanning = true;
    hostPending = false;
    hubPending = false;
}

void startPointPhase() {
    assign(currentNet, "");
    assign(bossNode, "");
    bossOutsideRegion = false;
}

void openSlot(FileSlot& slot, TextView name, SlotMode mode, std::string_view directory) {
    assert(mode == SlotMode::Read || directory.empty());
    bind(slot, name, directory);
    switch (mode) {
        case SlotMode::Read:
            openRead(slot);
            break;
        case SlotMode::ReadBack:
            openReadBack(slot);
            break;
        case SlotMode::Write:
            openWrite(slot);
            break;
        case SlotMode::WriteNew:
            openWriteNew(slot);
            break;
    }
    attachBuffer(slot, slot.ownBuffer, SlotBufferSize);
}

}  // namespace nl2veldran
