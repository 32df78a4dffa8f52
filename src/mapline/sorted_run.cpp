#include "mapline/sorted_run.h"

#include <cassert>

#include "files/line_file.h"
#include "mapline/address_key.h"
#include "state/run_state.h"

namespace nl2veldran {

SortedRun sortedRun;

namespace {

// Sized so that MemoryReserve bytes are still free with RunLimit entries held:
// the converter's runs are never cut short by memory, only by RunLimit. The
// entry for an insertion past the limit comes out of that reserve, since the
// reserve is not checked then.
constexpr int PoolSize = RunLimit + (MemoryReserve + int(sizeof(RunEntry)) - 1) / int(sizeof(RunEntry));
static_assert(int(sizeof(RunEntry)) <= MemoryReserve, "the reserve must hold one entry");

RunEntry pool[PoolSize];
// The entries of the pool that the run does not hold, linked by `next`;
// together with the run they are the first `poolEntries` entries of `pool`.
RunEntry* freeEntries = nullptr;
int poolEntries = 0;  // how many entries of `pool` make up the pool; fewer only in tests

// Builds the free list over the first `entries` entries of `pool`.
void preparePool(int entries) {
    freeEntries = nullptr;
    for (int i = entries - 1; i >= 0; --i) {
        pool[i].next = freeEntries;
        freeEntries = &pool[i];
    }
    poolEntries = entries;
}

// The whole pool is free from the start of the process.
struct PoolAtStart {
    PoolAtStart() { preparePool(PoolSize); }
} poolAtStart;

RunEntry* takeEntry() {
    RunEntry* entry = freeEntries;
    freeEntries = entry->next;
    return entry;
}

void releaseEntry(RunEntry* entry) {
    entry->next = freeEntries;
    freeEntries = entry;
}

// Writes the smallest held line and gives its entry back.
void writeHead() {
    RunEntry* first = sortedRun.head;
    writeText(runFile, first->line, 0);
    endLine(runFile);
    sortedRun.head = first->next;
    if (sortedRun.head == nullptr) sortedRun.tail = nullptr;
    releaseEntry(first);
    --sortedRun.count;
}

// Links `entry` in before the first held entry whose key is greater than `key`.
void linkInOrder(RunEntry* entry, const Text& key) {
    entry->next = nullptr;
    if (sortedRun.head == nullptr) {
        sortedRun.head = sortedRun.tail = entry;
        return;
    }
    // Lists give a net's nodes mostly in ascending order: append at once.
    if (compare(sortedRun.tail->key, key) != Order::Greater) {
        sortedRun.tail->next = entry;
        sortedRun.tail = entry;
        return;
    }
    RunEntry** place = &sortedRun.head;
    while (compare((*place)->key, key) != Order::Greater) place = &(*place)->next;
    entry->next = *place;
    *place = entry;
}

// Checks the run's invariants in debug builds.
[[maybe_unused]] bool runIsOrdered() {
    int visited = 0;
    const RunEntry* last = nullptr;
    for (const RunEntry* entry = sortedRun.head; entry != nullptr; entry = entry->next) {
        if (last != nullptr && compare(last->key, entry->key) == Order::Greater) return false;
        last = entry;
        ++visited;
    }
    return visited == sortedRun.count && last == sortedRun.tail;
}

}  // namespace

// Every entry in use is held by the run, so the count says what is taken.
int freeEntryMemory() { return (poolEntries - sortedRun.count) * int(sizeof(RunEntry)); }

void limitEntryPool(int entries) {
    assert(sortedRun.head == nullptr && "the pool is rebuilt only while the run is empty");
    if (entries < 1) entries = 1;
    if (entries > PoolSize) entries = PoolSize;
    preparePool(entries);
}

void insertEntry(const Text& line) {
    Text key = addressKeyOf(line);
    RunEntry* entry = takeEntry();
    assign(entry->key, key);
    assign(entry->line, line);
    linkInOrder(entry, key);
    ++sortedRun.count;
    if (sortedRun.count > RunLimit || freeEntryMemory() < MemoryReserve) writeHead();
    assert(runIsOrdered() && "keys never decrease along the run");
}

void flushRun() {
    while (sortedRun.head != nullptr) writeHead();
}

void discardRun() {
    while (RunEntry* first = sortedRun.head) {
        sortedRun.head = first->next;
        releaseEntry(first);
    }
    sortedRun.tail = nullptr;
    sortedRun.count = 0;
}

}  // namespace nl2veldran
