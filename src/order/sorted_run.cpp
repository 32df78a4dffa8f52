#include "order/sorted_run.h"

#include <cassert>
#include <cstring>

#include "files/line_file.h"
#include "order/address_key.h"
#include "state/run_state.h"
#include "text/byte_words.h"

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
static_assert(ReadyRoom >= (RunLimit + 1) * ReadyLineBytes, "the ready bytes hold a full run and one line more");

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

// The bytes of ready place `place`: its line and CR LF.
TextView readyLineBytes(int place) {
    int from = sortedRun.readyAt[place];
    int to = place + 1 < sortedRun.first + sortedRun.count ? sortedRun.readyAt[place + 1] : sortedRun.readyEnd;
    return TextView(sortedRun.readyBytes + from, to - from);
}

// The run is empty: the next lines are kept as ready bytes again.
void startEmpty() {
    sortedRun.first = 0;
    sortedRun.count = 0;
    sortedRun.ready = true;
    sortedRun.readyStart = 0;
    sortedRun.readyEnd = 0;
}

// Writes the smallest held line and gives its entry or bytes back.
void writeHead() {
    if (sortedRun.ready) {
        TextView bytes = readyLineBytes(sortedRun.first);
        writeLine(runFile, TextView(bytes.data, bytes.length - 2));
        sortedRun.readyStart += bytes.length;
    } else {
        RunEntry* first = sortedRun.held[sortedRun.first];
        writeLine(runFile, first->line);
        releaseEntry(first);
    }
    --sortedRun.count;
    ++sortedRun.first;
    if (sortedRun.count == 0) startEmpty();
}

// Moves the places back to the start of their arrays once they reach the end.
void movePlacesBack() {
    std::size_t count = sortedRun.count;
    if (sortedRun.ready) {
        std::memmove(sortedRun.readyAt, sortedRun.readyAt + sortedRun.first, sizeof(int) * count);
        for (std::size_t i = 0; i < count; ++i) sortedRun.readyKey[i] = sortedRun.readyKey[sortedRun.first + i];
    } else {
        std::memmove(sortedRun.held, sortedRun.held + sortedRun.first, sizeof(RunEntry*) * count);
    }
    sortedRun.first = 0;
}

void makeRoomForAPlace() {
    if (sortedRun.first + sortedRun.count >= RunPlaces) movePlacesBack();
}

// Keeps a line that comes in key order as ready bytes at the last place.
void appendReady(TextView line, TextView key) {
    makeRoomForAPlace();
    if (sortedRun.readyEnd + ReadyLineBytes > ReadyRoom) {
        int start = sortedRun.readyStart;
        std::memmove(sortedRun.readyBytes, sortedRun.readyBytes + start,
                     static_cast<std::size_t>(sortedRun.readyEnd - start));
        for (int i = 0; i < sortedRun.count; ++i) sortedRun.readyAt[sortedRun.first + i] -= start;
        sortedRun.readyEnd -= start;
        sortedRun.readyStart = 0;
    }
    int place = sortedRun.first + sortedRun.count;
    int length = line.length < 55 ? line.length : 55;
    unsigned char* to = sortedRun.readyBytes + sortedRun.readyEnd;
    moveBytes(to, line.data, length);
    to[length] = '\r';
    to[length + 1] = '\n';
    sortedRun.readyAt[place] = sortedRun.readyEnd;
    assign(sortedRun.readyKey[place], key);
    sortedRun.readyEnd += length + 2;
}

// Turns the ready lines into entries of the pool, in the same places.
void makeEntries() {
    for (int place = sortedRun.first; place < sortedRun.first + sortedRun.count; ++place) {
        TextView bytes = readyLineBytes(place);
        RunEntry* entry = takeEntry();
        assign(entry->key, sortedRun.readyKey[place]);
        assign(entry->line, TextView(bytes.data, bytes.length - 2));
        sortedRun.held[place] = entry;
    }
    sortedRun.ready = false;
    sortedRun.readyStart = 0;
    sortedRun.readyEnd = 0;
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
    makeRoomForAPlace();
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
    auto key = [](int i) -> TextView {
        int at = sortedRun.first + i;
        return sortedRun.ready ? TextView(sortedRun.readyKey[at]) : TextView(sortedRun.held[at]->key);
    };
    if (place > 0 && compare(key(place - 1), key(place)) == Order::Greater) return false;
    return place + 1 == sortedRun.count || compare(key(place), key(place + 1)) != Order::Greater;
}

}  // namespace

// Every entry in use is held by the run, so the count says what is taken. Ready
// lines count as entries: the first line out of order makes them entries.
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
    int last = sortedRun.first + sortedRun.count - 1;
    if (sortedRun.ready && sortedRun.count > 0 && compare(sortedRun.readyKey[last], key) == Order::Greater) {
        makeEntries();
    }
    [[maybe_unused]] int place = sortedRun.count;
    if (sortedRun.ready) {
        appendReady(line, key);
    } else {
        RunEntry* entry = takeEntry();
        assign(entry->key, key);
        assign(entry->line, line);
        place = linkInOrder(entry, key);
    }
    ++sortedRun.count;
    assert(standsInOrder(place) && "keys never decrease along the run");
    if (sortedRun.count > RunLimit || freeEntryMemory() < MemoryReserve) writeHead();
}

void flushRun() {
    if (sortedRun.ready) {
        if (sortedRun.count > 0) {
            writeLines(runFile, TextView(sortedRun.readyBytes + sortedRun.readyStart,
                                         sortedRun.readyEnd - sortedRun.readyStart));
        }
        startEmpty();
        return;
    }
    while (sortedRun.count > 0) writeHead();
}

TextView smallestKey() {
    if (sortedRun.count == 0) return TextView();
    if (sortedRun.ready) return sortedRun.readyKey[sortedRun.first];
    return sortedRun.held[sortedRun.first]->key;
}

void discardRun() {
    if (!sortedRun.ready) {
        for (int i = 0; i < sortedRun.count; ++i) releaseEntry(sortedRun.held[sortedRun.first + i]);
    }
    startEmpty();
}

}  // namespace nl2veldran
