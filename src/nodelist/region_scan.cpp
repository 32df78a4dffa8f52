#include "nodelist/region_scan.h"

#include "files/console.h"
#include "order/sorted_run.h"
#include "nodelist/node_line.h"
#include "state/run_state.h"
#include "text/fields.h"

namespace nl2veldran {

namespace {

// Keywords are recognised in any case; the rest of the line keeps its case.
// Returns the position of the first comma, 0 when there is none.
int capitaliseKeyword() {
    int comma = find(",", currentLine);
    int last = comma == 0 ? currentLine.length() : comma;
    for (int p = 1; p <= last; ++p) setCharAt(currentLine, p, upcase(charAt(currentLine, p)));
    return comma;
}

// Only the first digit counts, so Zone,20 is zone 2. Without a digit the
// lines that follow belong to no zone we convert.
void takeZone(int comma) {
    if (comma == 0 || comma == currentLine.length()) {
        currentZone = 0;
    } else {
        currentZone = static_cast<std::uint8_t>(charAt(currentLine, comma + 1) - '0');
    }
}

// The net by position: four characters after "HOST,", a three-digit net
// without the comma that follows it.
void takeNetNumber() {
    assign(currentNet, slice(currentLine, 6, 4));
    if (currentNet.length() == 4 && charAt(currentNet, 4) == ',') setLength(currentNet, 3);
}

void writeNetLine() {
    writeText(console, "Net ", 0);
    writeNumber(console, currentZone, 0);
    writeChar(console, ':', 0);
    writeText(console, currentNet, 4);
    writeText(console, "  ", 0);
    // The net's name is the host line's third field.
    writeText(console, fieldOf(currentLine, 3), 0);
    endLine(console);
}

void enterNet() {
    takeNetNumber();
    writeNetLine();
    hostPending = true;
}

// Hands on every line of the region's nets up to the REGION line that ends
// the region, or up to and including the first host of a net outside it,
// which is still printed and converted.
void scanNets() {
    TextView line;
    while (startsWith(currentNet, "24") && readNextLineView(listFile, line, currentLine)) {
        if (startsWith(line, ";")) continue;
        // Most lines are plain nodes, built where they were read.
        if (startsWith(line, ",")) {
            makeNodeLine(line);
            continue;
        }
        assign(currentLine, line);
        capitaliseKeyword();
        if (startsWith(currentLine, "REGION")) {
            assign(currentNet, "25");
            keepScanning = false;
            continue;
        }
        if (startsWith(currentLine, "HOST")) {
            enterNet();
            flushRun();
        } else if (startsWith(currentLine, "HUB")) {
            hubPending = true;
        }
        makeNodeLine(currentLine);
    }
}

}  // namespace

bool scanRegion() {
    bool netFound = false;
    TextView line;
    while (keepScanning && readNextLineView(listFile, line, currentLine)) {
        // Comments, and the plain nodes of the nets before the region, which
        // are neither ZONE nor HOST lines, are passed over where they stand.
        if (startsWith(line, ";") || startsWith(line, ",")) continue;
        assign(currentLine, line);
        int comma = capitaliseKeyword();
        if (startsWith(currentLine, "ZONE")) takeZone(comma);
        if (currentZone != 2 || !startsWith(currentLine, "HOST")) continue;
        if (!equals(sliceView(currentLine, 6, 2), "24")) continue;
        netFound = true;
        enterNet();
        makeNodeLine(currentLine);
        scanNets();
    }
    flushRun();
    return netFound;
}

}  // namespace nl2veldran
