// The bounded ordered list of pending map lines. The scans fill it net by net
// and empty it into the working file at each net boundary; when it grows past
// RunLimit entries it writes its smallest line early. It would do the same if
// its entry pool ran short, which the pool's size rules out for real runs.
// The run and its pool are run state (state/run_state.h); these are their operations.
#pragma once

#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "order/address_key.h"
#include "state/run_state.h"
#include "text/byte_words.h"
#include "text/short_text.h"

namespace nl2veldran {

// Places `line` after every held line whose key is not greater than its own,
// then writes the smallest held line to runFile when more than RunLimit are held
// or less than MemoryReserve bytes of the entry pool are left.
void insertEntry(const Text& line);

// insertEntry for a line whose key the caller already made: `key` must be
// addressKeyOf(line). The line's bytes are readable for 64 bytes from its
// start, as those of a Text and of a built map line are.
inline void insertEntry(TextView line, const Text& key);

// insertEntry for a line whose key the caller keeps as the run does:
// runKeyOf(addressKeyOf(line)). The line is readable as above.
inline void insertEntry(TextView line, const RunKey& key);

// The stored key of the held line with the smallest key; empty when none is held.
TextView smallestKey();

// Writes every held line to runFile in order and empties the run.
void flushRun();

// Bytes of the entry pool still free for new entries.
int freeEntryMemory();

// Makes the pool behave as if it held only `entries` entries (at least 1, at
// most its real size); the run must be empty. Lets tests reach the floor.
void limitEntryPool(int entries);

namespace sorted_run_detail {

// The eight bytes at `bytes` as one word, the first byte in the highest bits,
// so that words compare as their bytes do one by one.
inline std::uint64_t highFirstWordAt(const unsigned char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    return word;
}

// Stores `word` as wordAt reads it: its lowest bits as the first byte.
inline void putWordAt(unsigned char* bytes, std::uint64_t word) {
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    std::memcpy(bytes, &word, sizeof word);
}

}  // namespace sorted_run_detail

// The key as the run keeps it. Reads the first 16 cells of `key`, of which
// only its own count.
inline RunKey runKeyOf(const Text& key) {
    using namespace sorted_run_detail;
    int length = key.length() < 11 ? key.length() : 11;
    const unsigned char* cells = TextView(key).data;
    std::uint64_t head = wordAt(cells);
    std::uint64_t tail = wordAt(cells + 8);
    head &= lowBytes(length);
    tail &= length > 8 ? lowBytes(length - 8) : 0;
    tail |= std::uint64_t(length) << 56;
    RunKey runKey;
    putWordAt(runKey.bytes, head);
    putWordAt(runKey.bytes + 8, tail);
    return runKey;
}

// The run key of a node of one to four bytes from its net's start of a key
// (keyStartOfNet): runKeyOf of the key addressKeyOfNode makes, put together
// in two words, not in the cells of a text that are read back at once,
// which the processor cannot forward from the stores that made them. The
// node's bytes may be read up to `readableEnd`. False, with `key`
// unspecified, for any other node or one that holds '.' or ')'; the caller
// then goes by addressKeyOfNode.
inline bool runKeyOfNode(const Text& keyStart, TextView node, RunKey& key, const unsigned char* readableEnd) {
    using namespace sorted_run_detail;
    using byte_words_detail::topBitsEqualTo;
    int start = keyStart.length();
    if (node.length < 1 || node.length > 4 || start < 1 || start > 7 || readableEnd - node.data < 8) return false;
    // Bytes masked off are zeros, which are neither '.' nor ')'.
    std::uint64_t nodeWord = wordAt(node.data) & lowBytes(node.length);
    if ((topBitsEqualTo(nodeWord, '.') | topBitsEqualTo(nodeWord, ')')) != 0) return false;
    // "0000" with the node over its last bytes: the node padded to four.
    int padding = 4 - node.length;
    std::uint64_t digits = (0x30303030u & lowBytes(padding)) | nodeWord << (8 * padding);
    std::uint64_t head = (wordAt(TextView(keyStart).data) & lowBytes(start)) | digits << (8 * start);
    std::uint64_t tail = start > 4 ? digits >> (64 - 8 * start) : 0;
    tail |= std::uint64_t(start + 4) << 56;
    putWordAt(key.bytes, head);
    putWordAt(key.bytes + 8, tail);
    return true;
}

// True when `a` sorts after `b`: compare(a, b) == Order::Greater for the texts
// they keep, two words read in place of a walk over the bytes.
inline bool keyAfter(const RunKey& a, const RunKey& b) {
    using namespace sorted_run_detail;
    std::uint64_t aHead = highFirstWordAt(a.bytes);
    std::uint64_t bHead = highFirstWordAt(b.bytes);
    if (aHead != bHead) return aHead > bHead;
    return highFirstWordAt(a.bytes + 8) > highFirstWordAt(b.bytes + 8);
}

// The text a run key keeps.
inline TextView keyText(const RunKey& key) { return TextView(key.bytes, key.bytes[15]); }

namespace sorted_run_detail {

// insertEntry for every line the usual case below does not take.
void insertEntryInAnyForm(TextView line, const RunKey& key);

// Writes the smallest held line and gives its entry or bytes back.
void writeHead();

// True in debug builds when the line at `place`, counted from the smallest,
// stands in key order with its neighbours.
bool standsInOrder(int place);

}  // namespace sorted_run_detail

// Most lines arrive in key order while the run is ready: they are appended
// here, in line, as their bytes and key. The line's key is compared cut to 11
// as the held keys are: against a cut key it is greater exactly when the
// uncut key is.
inline void insertEntry(TextView line, const Text& key) {
    assert(equals(key, addressKeyOf(Text(line))) && "the key made by the caller is the line's own");
    insertEntry(line, runKeyOf(key));
}

inline void insertEntry(TextView line, const RunKey& runKey) {
    using namespace sorted_run_detail;
    assert(equals(keyText(runKey), sliceView(addressKeyOf(Text(line)), 1, 11)) && "the key is the line's own");
    SortedRun& run = sortedRun;
    int place = run.first + run.count;
    bool appends = run.ready && (run.count == 0 || !keyAfter(run.readyKey[place - 1], runKey)) &&
                   place < RunPlaces && run.readyEnd <= ReadyRoom - ReadyLineBytes;
    if (!appends) {
        insertEntryInAnyForm(line, runKey);
        return;
    }
    // The line's first 64 bytes in four stores, its CR LF over what is not its own.
    unsigned char* to = run.readyBytes + run.readyEnd;
    std::memcpy(to, line.data, 64);
    int length = line.length < 55 ? line.length : 55;
    to[length] = '\r';
    to[length + 1] = '\n';
    run.readyAt[place] = run.readyEnd;
    run.readyKey[place] = runKey;
    run.readyEnd += length + 2;
    ++run.count;
    assert(standsInOrder(run.count - 1) && "keys never decrease along the run");
    if (run.count > holdLimitOf(entryPool.size)) writeHead();
}

}  // namespace nl2veldran
