// The global state of one run: the names, the line last read, the scan state
// and the three file slots with their buffers. Everything starts empty, zero
// or false; each phase sets and changes what its own unit says.
#pragma once

#include <cstdint>

#include "text/line_file.h"
#include "text/short_text.h"

// The search pattern until discovery replaces it with the chosen nodelist's name.
extern Text nodelistName;
// The point list name being tried; after a successful attempt, the open list's.
extern Text pointlistName;
// The line last read by the scan of the current phase.
extern Text currentLine;

// Zone of the nodelist lines being read; set from ZONE lines by the region scan.
extern std::uint8_t currentZone;
// Net of the host or boss whose entries are being read; set from HOST and boss lines.
extern ShortText<4> currentNet;
// Node of the boss whose points are being read; set from boss lines.
extern ShortText<4> bossNode;
// Cleared by the region scan at the REGION line that ends region 24.
extern bool keepScanning;
// Set by the region scan just before the node line of a host or hub; cleared by makeNodeLine.
extern bool hostPending;
extern bool hubPending;

// The three slots, reopened from phase to phase, each with its own buffer:
// listFile reads the nodelist, then the point list, then writes VELDRAN.INP;
// runFile writes VELDRAN.II1, then VELDRAN.II2, then reads VELDRAN.II1;
// secondRunFile reads VELDRAN.II2 in the merge.
constexpr int SlotBufferSize = 8192;
extern LineFile listFile;
extern LineFile runFile;
extern LineFile secondRunFile;
extern unsigned char listBuffer[SlotBufferSize];
extern unsigned char runBuffer[SlotBufferSize];
extern unsigned char secondRunBuffer[SlotBufferSize];
