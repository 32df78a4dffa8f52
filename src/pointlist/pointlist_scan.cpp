#include "pointlist/pointlist_scan.h"

#include "files/console.h"
#include "mapline/sorted_run.h"
#include "pointlist/point_line.h"
#include "state/run_state.h"

namespace nl2veldran {

namespace {

// A new boss: its net, when it differs from the current one, closes the
// previous net's stretch of points.
void takeBossLine() {
    BossAddress boss = bossAddressOf(currentLine);
    assign(bossNode, boss.node);
    if (equals(boss.net, currentNet)) return;
    assign(currentNet, boss.net);
    writeText(console, currentNet, 0);
    writeChar(console, ' ', 0);
    flushOutput(console);
    flushRun();
}

}  // namespace

BossAddress bossAddressOf(const Text& line) {
    BossAddress boss{};
    Text work = line;
    int firstComma = find(",", work);
    if (firstComma == 0) return boss;
    setCharAt(work, firstComma, '*');
    Text window = slice(work, find(",", work) + 1, 10);
    int slash = find("/", window);
    if (slash == 0) return boss;
    int comma = find(",", window);
    if (comma > slash) boss.node = slice(window, slash + 1, comma - slash - 1);
    boss.net = slice(window, 1, slash - 1);
    return boss;
}

void scanPointlist() {
    openSlot(runSlot, "VELDRAN.II2", SlotMode::Write);
    writeText(console, "Lese      :", 0);
    writeText(console, pointlistName, 0);
    endLine(console);
    writeText(console, "Ergaenze VELDRAN.INP mit Points der Region 2:24\r\n", 0);
    endLine(console);

    while (readNextLine(listFile, currentLine)) {
        if (startsWith(currentLine, "H")) {
            takeBossLine();
        } else if (startsWith(currentLine, ",")) {
            makePointLine(currentLine);
        }
    }

    flushRun();
    endLine(console);
    close(listFile);
    close(runFile);
    endLine(console);
}

}  // namespace nl2veldran
