// The bounded ordered list of pending map lines. The scans fill it net by net
// and empty it into the working file at each net boundary; when it grows past
// RunLimit entries it writes its smallest line early. It would do the same if
// its entry pool ran short, which the pool's size rules out for real runs.
#pragma once

#include <cstdint>

#include "text/short_text.h"

namespace nl2veldran {

constexpr int RunLimit = 500;
constexpr int MemoryReserve = 144;

struct RunEntry {
    ShortText<11> key;   // the line's address key, cut to 11
    ShortText<55> line;  // the map program reads at most 55 characters a line
    RunEntry* next = nullptr;  // on the pool's free list only
};

// Room for the held entries' places: twice the pool, so that writing the
// smallest entry only moves `first` on, and the places are moved back to the
// start of the array only once they reach its end.
constexpr int RunPlaces = 2 * (RunLimit + 8);

// Invariants between calls: held[first .. first + count) are the held
// entries in run order; their keys never decrease along the way, and entries
// with equal keys stand in the order they were inserted; `count` is at most
// RunLimit and first + count at most RunPlaces. Every entry not held here is
// on the pool's free list. Ordered places let an out-of-order key find its
// place by halving instead of a walk from the smallest.
struct SortedRun {
    RunEntry* held[RunPlaces] = {};
    int first = 0;
    std::uint16_t count = 0;
};

// The pending lines of the current net.
extern SortedRun sortedRun;

// Places `line` after every held line whose key is not greater than its own,
// then writes the smallest held line to runFile when more than RunLimit are held
// or less than MemoryReserve bytes of the entry pool are left.
void insertEntry(const Text& line);

// insertEntry for a line whose key the caller already made: `key` must be
// addressKeyOf(line).
void insertEntry(TextView line, TextView key);

// The held entry with the smallest key, none when the run is empty.
const RunEntry* smallestEntry();

// Writes every held line to runFile in order and empties the run.
void flushRun();

// Bytes of the entry pool still free for new entries.
int freeEntryMemory();

// Makes the pool behave as if it held only `entries` entries (at least 1, at
// most its real size); the run must be empty. Lets tests reach the floor.
void limitEntryPool(int entries);

// Gives every held entry back without writing it, for a harness whose run
// ended in the middle of a phase.
void discardRun();

}  // namespace nl2veldran
