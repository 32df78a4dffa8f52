#include "mapline/sorted_run.h"

#include <cassert>
#include <cstring>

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
static_assert(RunPlaces > PoolSize, "every entry of the pool has a place");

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
    RunEntry* first = sortedRun.held[sortedRun.first];
    writeLine(runFile, first->line);
    releaseEntry(first);
    --sortedRun.count;
    sortedRun.first = sortedRun.count == 0 ? 0 : sortedRun.first + 1;
}

// The place of a new entry with key `key` among the held ones: directly
// before the first whose stored key is greater, found by halving, as the keys
// held never decrease.
int placeOf(TextView key) {
    RunEntry* const* held = sortedRun.held + sortedRun.first;
    int low = 0;
    int high = sortedRun.count;
    while (low < high) {
        int middle = low + (high - low) / 2;
        if (compare(held[middle]->key, key) == Order::Greater) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return low;
}

// Puts `entry` at the place its key gives. Returns that place, counted from
// the smallest held entry.
int linkInOrder(RunEntry* entry, TextView key) {
    if (sortedRun.first + sortedRun.count == RunPlaces) {
        std::memmove(sortedRun.held, sortedRun.held + sortedRun.first, sizeof(RunEntry*) * sortedRun.count);
        sortedRun.first = 0;
    }
    RunEntry** held = sortedRun.held + sortedRun.first;
    int count = sortedRun.count;
    // Lists give a net's nodes mostly in ascending order: append at once.
    int place = count == 0 || compare(held[count - 1]->key, key) != Order::Greater ? count : placeOf(key);
    std::memmove(held + place + 1, held + place, sizeof(RunEntry*) * static_cast<std::size_t>(count - place));
    held[place] = entry;
    return place;
}

// Checks in debug builds that a newly placed entry keeps the keys from
// decreasing along the run: as they did not before, its neighbours suffice,
// and the check costs the same for every length of run.
[[maybe_unused]] bool standsInOrder(int place) {
    RunEntry* const* held = sortedRun.held + sortedRun.first;
    if (place > 0 && compare(held[place - 1]->key, held[place]->key) == Order::Greater) return false;
    return place + 1 == sortedRun.count || compare(held[place]->key, held[place + 1]->key) != Order::Greater;
}

}  // namespace

// Every entry in use is held by the run, so the count says what is taken.
int freeEntryMemory() { return (poolEntries - sortedRun.count) * int(sizeof(RunEntry)); }

void limitEntryPool(int entries) {
    assert(sortedRun.count == 0 && "the pool is rebuilt only while the run is empty");
    if (entries < 1) entries = 1;
    if (entries > PoolSize) entries = PoolSize;
    preparePool(entries);
}

void insertEntry(const Text& line) { insertEntry(line, addressKeyOf(line)); }

void insertEntry(TextView line, TextView key) {
    assert(equals(key, addressKeyOf(Text(line))) && "the key made by the caller is the line's own");
    RunEntry* entry = takeEntry();
    assign(entry->key, key);
    assign(entry->line, line);
    [[maybe_unused]] int place = linkInOrder(entry, key);
    ++sortedRun.count;
    assert(standsInOrder(place) && "keys never decrease along the run");
    if (sortedRun.count > RunLimit || freeEntryMemory() < MemoryReserve) writeHead();
}

void flushRun() {
    while (sortedRun.count > 0) writeHead();
}

const RunEntry* smallestEntry() { return sortedRun.count == 0 ? nullptr : sortedRun.held[sortedRun.first]; }

void discardRun() {
    for (int i = 0; i < sortedRun.count; ++i) releaseEntry(sortedRun.held[sortedRun.first + i]);
    sortedRun.first = 0;
    sortedRun.count = 0;
}

}  // namespace nl2veldran
