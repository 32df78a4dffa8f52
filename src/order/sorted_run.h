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

// A held line with its CR LF, as the working file receives it.
constexpr int ReadyLineBytes = 55 + 2;
// Room for the ready lines: twice what the run can hold, so that their bytes
// are moved back to the start only after hundreds of lines.
constexpr int ReadyRoom = 2 * (RunLimit + 8) * ReadyLineBytes;

// The held lines are in one of two forms. While the lines of a window arrive
// in key order (`ready`), each is kept as the bytes the working file
// receives, its stored key beside it, and a flush writes them in one go. The
// first line out of order turns them into entries of the pool, placed by
// halving instead of a walk from the smallest; the run keeps that form until
// it is empty again.
//
// Invariants between calls: places first .. first + count - 1 hold the held
// lines in run order; their keys never decrease along the way, and lines
// with equal keys stand in the order they were inserted; `count` is at most
// RunLimit and first + count at most RunPlaces. As entries, place i is
// held[i], and every entry not held is on the pool's free list. As ready
// bytes, place i is readyKey[i] and the bytes from readyAt[i] up to the next
// place's (or readyEnd), a line of at most 55 characters and its CR LF; the
// places' bytes follow one another from readyStart, the first place's.
struct SortedRun {
    RunEntry* held[RunPlaces] = {};
    int first = 0;
    std::uint16_t count = 0;
    bool ready = true;
    int readyStart = 0;
    int readyEnd = 0;
    int readyAt[RunPlaces] = {};
    ShortText<11> readyKey[RunPlaces];
    unsigned char readyBytes[ReadyRoom] = {};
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

// The stored key of the held line with the smallest key; empty when none is held.
TextView smallestKey();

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
