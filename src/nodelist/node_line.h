// One node entry of the nodelist becomes one map line: dial prefix, location in
// capitals, address in zone 2, and the marks H for a host and B for a hub.
#pragma once

#include "text/short_text.h"

// The text that stands in for a dial prefix that cannot be made.
inline constexpr const char* NoDialPrefix = "49-00Fehler => ";

// True when the phone field begins with the country code 49 and no dash
// follows it (4940-... for 49-40-...).
bool hasUndashedCountryCode(const Text& phone);

// The dial prefix of a node's phone field: country and area code with "#", or
// NoDialPrefix when the field holds no dash.
Text nodeDialPrefix(Text phone);

// Builds the map line of `line` in net currentNet, honouring and clearing
// hostPending and hubPending, and inserts it into the sorted run.
void makeNodeLine(const Text& line);
