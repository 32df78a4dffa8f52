// The global state of one run: the names, the line last read, the scan state
// and the three file slots with their buffers. Each phase starts from the
// values its start function sets and changes only what its own unit says.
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
extern Text pointlistName;
// The line of the current scan that is kept or changed: the nodelist's lines
// other than comments and plain nodes, and any line copied from its buffer.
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
// Cleared by the region scan at the REGION line that ends region 24.
extern bool keepScanning;
// Set by the region scan just before the node line of a host or hub; cleared by makeNodeLine.
extern bool hostPending;
extern bool hubPending;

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
// makePointLine when currentNet or bossNode is not the boss they were made for.
struct BossParts {
    ShortText<4> net;
    ShortText<4> node;
    bool made = false;   // the parts below belong to `net` and `node`
    Text head;           // " (2:" net "/" node "."
    bool keyed = false;  // `key` is the key of the address, made from its parts
    Text key;
};
extern BossParts bossParts;

// The node phase starts in zone 0, scanning, with no mark pending.
void startNodePhase();

// The point phase starts with no net and no boss, taking points.
void startPointPhase();

constexpr int SlotBufferSize = 8192;

// A LineFile reopened from phase to phase, with a buffer that is its own for
// the whole run: the block size is what a stopped run's files show. Each open
// attaches `ownBuffer` (openSlot), so between opens `buffer` points at it.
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
