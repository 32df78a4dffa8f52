// The mutable state of a run, all of it: the names, the line last read, the
// scan state, the parts the line builders keep for a net or boss, the sorted
// run with its entry pool, and the three file slots with their buffers. The
// files layer below keeps its own (the latched status, the console), which
// startRun renews too. Each phase starts from the values its start function
// sets and changes only what its own unit says.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "files/line_file.h"
#include "text/short_text.h"

namespace nl2veldran {

// The chosen nodelist's name, without its directory part; set by discovery.
extern Text nodelistName;
// The directory part of the word the nodelist was found through, as given
// ("" for the current directory); set by discovery. The point list is looked
// for there too.
extern std::string nodelistDirectory;
// The point list name being tried; after a successful attempt, the open list's.
// Set by the point list location.
extern Text pointlistName;
// The line of the current scan that is kept or changed: the nodelist's lines
// other than comments and plain nodes, and any line copied from its buffer.
// Set by the region scan and the point list scan.
extern Text currentLine;

// Zone of the nodelist lines being read; set from ZONE lines by the region scan.
extern std::uint8_t currentZone;
// Net of the host or boss whose entries are being read; set from HOST and boss lines.
extern ShortText<4> currentNet;
// Node of the boss whose points are being read; set from boss lines.
extern ShortText<4> bossNode;
// True from a boss line outside the region up to the next boss line: the
// points in between are skipped. Set and cleared by the point list scan.
extern bool bossOutsideRegion;
// Set at the start of the node phase; cleared by the region scan at the
// REGION line that ends region 24.
extern bool keepScanning;
// Set by the region scan just before the node line of a host or hub; cleared
// by makeNodeLine. The point phase does not use them.
extern bool hostPending;
extern bool hubPending;

// A held line's address key as the run keeps and compares it: the key cut to
// 11 bytes, zeros up to byte 15 and its length there. Read as two words with
// the first byte highest, the order of two keys is the order of their texts,
// as zeros sort before every byte and the length decides between a text and
// one it begins; so each line is compared in two steps and copied in one store.
struct RunKey {
    unsigned char bytes[16];
};

// What the nodes of one net share: the start of their address and of their
// key, made once for each net, not once for each node. Set by makeNodeLine
// when currentNet is not the net they were made for.
struct NetParts {
    ShortText<4> net;
    bool made = false;   // the parts below belong to `net`
    Text head;           // " (2:" net "/"
    bool keyed = false;  // `keyStart` is the net's start of a key
    Text keyStart;
};
extern NetParts netParts;

// What the points of one boss share: their address up to the point number,
// and their key, made once for each boss, not once for each point. Set by
// makeBossParts, which the point list scan calls whenever it sets currentNet
// or bossNode; so between calls they are made for currentNet/bossNode, which
// makePointLine checks in debug builds.
struct BossParts {
    ShortText<4> net;
    ShortText<4> node;
    bool made = false;      // the parts below belong to `net` and `node`
    bool netKeyed = false;  // `keyStart` is the net's start of a key
    Text keyStart;
    Text head;           // " (2:" net "/" node "."
    bool keyed = false;  // `runKey` is the key of the address, made from its parts
    RunKey runKey;       // as the sorted run keeps it
};
extern BossParts bossParts;

constexpr int RunLimit = 500;
constexpr int MemoryReserve = 144;

struct RunEntry {
    RunKey key;          // the line's address key, cut to 11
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
// held[i], an entry of the pool that is not free (EntryPool). As ready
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
    RunKey readyKey[RunPlaces];
    // Room for one store of 64 bytes at the last line's start.
    unsigned char readyBytes[ReadyRoom + 64 - ReadyLineBytes] = {};
};

// The pending lines of the current net; set by insertEntry and flushRun only.
extern SortedRun sortedRun;

// Sized so that MemoryReserve bytes are still free with RunLimit entries held:
// the converter's runs are never cut short by memory, only by RunLimit. The
// entry for an insertion past the limit comes out of that reserve, since the
// reserve is not checked then.
constexpr int PoolSize = RunLimit + (MemoryReserve + int(sizeof(RunEntry)) - 1) / int(sizeof(RunEntry));
static_assert(int(sizeof(RunEntry)) <= MemoryReserve, "the reserve must hold one entry");
static_assert(RunPlaces > PoolSize, "every entry of the pool has a place");
static_assert(ReadyRoom >= (RunLimit + 1) * ReadyLineBytes, "the ready bytes hold a full run and one line more");

// The most lines a pool of `size` entries lets the run hold between calls:
// RunLimit, or fewer where MemoryReserve bytes of the pool would not be left
// free (below 0 when not even the reserve is there).
constexpr int holdLimitOf(int size) {
    int reserveEntries = (MemoryReserve + int(sizeof(RunEntry)) - 1) / int(sizeof(RunEntry));
    return size - reserveEntries < RunLimit ? size - reserveEntries : RunLimit;
}
static_assert(holdLimitOf(PoolSize) == RunLimit, "real runs are cut short by RunLimit only");

// The entries the sorted run keeps its lines in once they came out of order.
// Invariants between calls: used <= size <= PoolSize; of the first `used`
// entries, each taken at some time, those the run does not hold are linked
// on `freeEntries` by `next`; the others were never taken. Set by the
// sorted run's operations, and by limitEntryPool in tests.
struct EntryPool {
    RunEntry entries[PoolSize];
    int size = PoolSize;  // how many entries make up the pool; fewer only in tests
    int used = 0;
    RunEntry* freeEntries = nullptr;
};
extern EntryPool entryPool;

// Gives every piece of run state, and the files layer's, the value it has
// when the process starts: a run, a test or a fuzz input that begins here
// begins as a new process would. The platform is left as it is.
void startRun();

// The node phase starts in zone 0, scanning, with no mark pending.
void startNodePhase();

// The point phase starts with no net and no boss, taking points.
void startPointPhase();

constexpr int SlotBufferSize = 8192;

// A LineFile reopened from phase to phase, with a buffer that is its own for
// the whole run: the block size is what a stopped run's files show. Every
// open attaches `ownBuffer` (openSlot), so once opened `buffer` points at it.
struct FileSlot : LineFile {
    unsigned char ownBuffer[SlotBufferSize];
};

// The three slots, each named by its first role; set by openSlot and the line
// file operations of the phase that has them open.
// listFile reads the nodelist, then the point list, then writes VELDRAN.INP
// (or VELDRAN.TMP, renamed over it).
extern FileSlot listFile;
// runFile writes VELDRAN.II1, then VELDRAN.II2, then reads VELDRAN.II1 back.
extern FileSlot runFile;
// secondRunFile reads VELDRAN.II2 back in the merge.
extern FileSlot secondRunFile;

// Read opens a list, which may be a link (openRead); ReadBack opens a working
// file of this run, never through a link (openReadBack); Write creates the
// file or empties it (openWrite); WriteNew removes what stands under the name
// and creates the file anew (openWriteNew).
enum class SlotMode { Read, ReadBack, Write, WriteNew };

// Binds the slot's file to `name`, opens it for reading or creates it for
// writing, and attaches the slot's own buffer. A failure is latched. Only a
// file read may lie in another `directory` (as given, with its separator).
void openSlot(FileSlot& slot, TextView name, SlotMode mode, std::string_view directory = {});

}  // namespace nl2veldran
