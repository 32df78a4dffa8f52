#include "order/sorted_run.h"

#include <cassert>
#include <cstring>

#include "files/line_file.h"
#include "order/address_key.h"
#include "state/run_state.h"
#include "text/byte_words.h"

namespace nl2veldran {

namespace {

RunEntry* takeEntry() {
    RunEntry* entry = entryPool.freeEntries;
    if (entry != nullptr) {
        entryPool.freeEntries = entry->next;
        return entry;
    }
    assert(entryPool.used < entryPool.size && "the run takes no more entries than the pool holds");
    return &entryPool.entries[entryPool.used++];
}

void releaseEntry(RunEntry* entry) {
    entry->next = entryPool.freeEntries;
    entryPool.freeEntries = entry;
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

}  // namespace

namespace sorted_run_detail {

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

}  // namespace sorted_run_detail

namespace {

using sorted_run_detail::writeHead;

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

// Moves the ready bytes back to the start of their room.
void moveReadyBytesBack() {
    int start = sortedRun.readyStart;
    std::memmove(sortedRun.readyBytes, sortedRun.readyBytes + start, static_cast<std::size_t>(sortedRun.readyEnd - start));
    for (int i = 0; i < sortedRun.count; ++i) sortedRun.readyAt[sortedRun.first + i] -= start;
    sortedRun.readyEnd -= start;
    sortedRun.readyStart = 0;
}

// Keeps a line that comes in key order as ready bytes at the last place.
void appendReady(TextView line, const RunKey& key) {
    makeRoomForAPlace();
    if (sortedRun.readyEnd + ReadyLineBytes > ReadyRoom) moveReadyBytesBack();
    int place = sortedRun.first + sortedRun.count;
    int length = line.length < 55 ? line.length : 55;
    unsigned char* to = sortedRun.readyBytes + sortedRun.readyEnd;
    moveBytes(to, line.data, length);
    to[length] = '\r';
    to[length + 1] = '\n';
    sortedRun.readyAt[place] = sortedRun.readyEnd;
    sortedRun.readyKey[place] = key;
    sortedRun.readyEnd += length + 2;
}

// Turns the ready lines into entries of the pool, in the same places.
void makeEntries() {
    for (int place = sortedRun.first; place < sortedRun.first + sortedRun.count; ++place) {
        TextView bytes = readyLineBytes(place);
        RunEntry* entry = takeEntry();
        entry->key = sortedRun.readyKey[place];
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
int placeOf(const RunKey& key) {
    RunEntry* const* held = sortedRun.held + sortedRun.first;
    int low = 0;
    int high = sortedRun.count;
    while (low < high) {
        int middle = low + (high - low) / 2;
        if (keyAfter(held[middle]->key, key)) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return low;
}

// Puts `entry` at the place its key gives. Returns that place, counted from
// the smallest held entry.
int linkInOrder(RunEntry* entry, const RunKey& key) {
    makeRoomForAPlace();
    RunEntry** held = sortedRun.held + sortedRun.first;
    int count = sortedRun.count;
    // Lists give a net's nodes mostly in ascending order: append at once.
    int place = count == 0 || !keyAfter(held[count - 1]->key, key) ? count : placeOf(key);
    std::memmove(held + place + 1, held + place, sizeof(RunEntry*) * static_cast<std::size_t>(count - place));
    held[place] = entry;
    return place;
}

}  // namespace

// Every entry in use is held by the run, so the count says what is taken. Ready
// lines count as entries: the first line out of order makes them entries.
int freeEntryMemory() { return (entryPool.size - sortedRun.count) * int(sizeof(RunEntry)); }

void limitEntryPool(int entries) {
    assert(sortedRun.count == 0 && "the pool is rebuilt only while the run is empty");
    if (entries < 1) entries = 1;
    if (entries > PoolSize) entries = PoolSize;
    entryPool.size = entries;
    entryPool.used = 0;
    entryPool.freeEntries = nullptr;
}

void insertEntry(const Text& line) { insertEntry(line, addressKeyOf(line)); }

namespace sorted_run_detail {

// Checks in debug builds that a newly placed entry keeps the keys from
// decreasing along the run: as they did not before, its neighbours suffice,
// and the check costs the same for every length of run.
bool standsInOrder(int place) {
    auto key = [](int i) -> TextView {
        int at = sortedRun.first + i;
        return keyText(sortedRun.ready ? sortedRun.readyKey[at] : sortedRun.held[at]->key);
    };
    if (place > 0 && compare(key(place - 1), key(place)) == Order::Greater) return false;
    return place + 1 == sortedRun.count || compare(key(place), key(place + 1)) != Order::Greater;
}

void insertEntryInAnyForm(TextView line, const RunKey& runKey) {
    int last = sortedRun.first + sortedRun.count - 1;
    if (sortedRun.ready && sortedRun.count > 0 && keyAfter(sortedRun.readyKey[last], runKey)) makeEntries();
    [[maybe_unused]] int place = sortedRun.count;
    if (sortedRun.ready) {
        appendReady(line, runKey);
    } else {
        RunEntry* entry = takeEntry();
        entry->key = runKey;
        assign(entry->line, line);
        place = linkInOrder(entry, runKey);
    }
    ++sortedRun.count;
    assert(standsInOrder(place) && "keys never decrease along the run");
    if (sortedRun.count > holdLimitOf(entryPool.size)) writeHead();
}

}  // namespace sorted_run_detail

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
    if (sortedRun.ready) return keyText(sortedRun.readyKey[sortedRun.first]);
    return keyText(sortedRun.held[sortedRun.first]->key);
}

}  // namespace nl2veldran
