// The point phase: reads the point list that locatePointlist opened, follows its
// boss lines, and writes every point to VELDRAN.II2, one net at a time.
#pragma once

#include "text/short_text.h"

namespace nl2veldran {

// Takes a boss line ("H...,...,net/node,...") apart: the net text and the boss
// node found in the ten characters after its second comma. A line with only
// one comma is looked at from its start, that comma turned into '*'. A line
// without a comma, or without '/' in those ten characters, gives two empty texts.
struct BossAddress {
    Text net;
    Text node;
};
BossAddress bossAddressOf(const Text& line);

// Creates VELDRAN.II2 in runFile, converts every point of listFile into it and
// closes both. Prints the nets met on one console line. Reading ends at the end
// of the list or as soon as fileStatus is set. Starts from startPointPhase().
void scanPointlist();

}  // namespace nl2veldran
