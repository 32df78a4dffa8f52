// The bounded ordered list of pending map lines. The scans fill it net by net
// and empty it into the working file at each net boundary; when it grows past
// RunLimit entries it writes its smallest line early. It would do the same if
// its entry pool ran short, which the pool's size rules out for real runs.
// The run and its pool are run state (state/run_state.h); these are their operations.
#pragma once

#include "state/run_state.h"
#include "text/short_text.h"

namespace nl2veldran {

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

}  // namespace nl2veldran
