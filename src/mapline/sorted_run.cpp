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
    writeLine(runFile, first->line);
    sortedRun.head = first->next;
    if (sortedRun.head == nullptr) sortedRun.tail = nullptr;
    releaseEntry(first);
    --sortedRun.count;
}

// Links `entry` in before the first held entry whose key is greater than `key`.
// Returns the entry it now follows, or none when it is the head.
const RunEntry* linkInOrder(RunEntry* entry, const Text& key) {
    entry->next = nullptr;
    if (sortedRun.head == nullptr) {
        sortedRun.head = sortedRun.tail = entry;
        return nullptr;
    }
    // Lists give a net's nodes mostly in ascending order: append at once.
    if (compare(sortedRun.tail->key, key) != Order::Greater) {
        const RunEntry* before = sortedRun.tail;
        sortedRun.tail->next = entry;
        sortedRun.tail = entry;
        return before;
    }
    RunEntry* before = nullptr;
    RunEntry** place = &sortedRun.head;
    while (compare((*place)->key, key) != Order::Greater) {
        before = *place;
        place = &(*place)->next;
    }
    entry->next = *place;
    *place = entry;
    return before;
}

// Checks in debug builds that a newly linked entry keeps the keys from
// decreasing along the run: as they did not before, its neighbours suffice,
// and the check costs the same for every length of run.
[[maybe_unused]] bool standsInOrder(const RunEntry* before, const RunEntry* entry) {
    if (before != nullptr && compare(before->key, entry->key) == Order::Greater) return false;
    return entry->next == nullptr || compare(entry->key, entry->next->key) != Order::Greater;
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

void insertEntry(const Text& line) { insertEntry(line, addressKeyOf(line)); }

void insertEntry(const Text& line, const Text& key) {
    assert(equals(key, addressKeyOf(line)) && "the key made by the caller is the line's own");
    RunEntry* entry = takeEntry();
    assign(entry->key, key);
    assign(entry->line, line);
    [[maybe_unused]] const RunEntry* before = linkInOrder(entry, key);
    assert(standsInOrder(before, entry) && "keys never decrease along the run");
    ++sortedRun.count;
    if (sortedRun.count > RunLimit || freeEntryMemory() < MemoryReserve) writeHead();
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
