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
    RunEntry* next = nullptr;
};

// Invariants between calls: following `next` from `head` visits `count`
// entries and ends at `tail`; their keys never decrease along the way, and
// entries with equal keys stand in the order they were inserted; `count` is
// at most RunLimit. Every entry not held here is on the pool's free list.
struct SortedRun {
    RunEntry* head = nullptr;  // smallest key, or none when empty
    RunEntry* tail = nullptr;  // greatest key, where lines in list order go at once
    std::uint16_t count = 0;
};

// The pending lines of the current net.
extern SortedRun sortedRun;

// Places `line` after every held line whose key is not greater than its own,
// then writes the smallest held line to runFile when more than RunLimit are held
// or less than MemoryReserve bytes of the entry pool are left.
void insertEntry(const Text& line);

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
