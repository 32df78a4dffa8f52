#include "driver/run_driver.h"

#include <cstring>

#include "driver/nodelist_discovery.h"
#include "driver/run_state.h"
#include "nodelist/region_scan.h"
#include "order/final_merge.h"
#include "pointlist/pointlist_location.h"
#include "pointlist/pointlist_scan.h"
#include "text/line_file.h"

#ifndef NL2VELDRAN_VERSION
#define NL2VELDRAN_VERSION "0.0.0"
#endif

namespace {

constexpr int ExitDone = 0;
constexpr int ExitFileFailed = 2;

void say(TextView text) {
    writeText(console, text, 0);
    endLine(console);
}

// "Lesefehler:" or "Schreibfehler:" and the name, written whole however long.
void sayFailure(TextView what, TextView name) {
    writeText(console, what, 0);
    writeText(console, name, 0);
    endLine(console);
}

void showUsage() {
    say("Aufruf: nl2veldran [NODELIST-Name oder Muster]");
    say("");
    say("Erstellt VELDRAN.INP fuer Region 2:24 aus der NODELIST und der POINTS24-Liste");
    say("im aktuellen Verzeichnis. Ohne Angabe wird \"nodelist.*\" gesucht; gewaehlt");
    say("wird der erste passende Name mit einer Zahl als Endung.");
    say("");
    say("Ende-Codes: 0 fertig; auch wenn die NODELIST nicht zu oeffnen war oder");
    say("              keine POINTS24-Liste da war (dann ohne \"Das war's\")");
    say("            1 keine NODELIST gefunden");
    say("            2 Lese- oder Schreibfehler");
    say("            255 abgebrochen");
}

// --help and --version answer and end the run; no nodelist carries those names.
void answerInformationRequest(int argc, char** argv) {
    if (argc < 2) return;
    if (std::strcmp(argv[1], "--help") == 0) {
        showUsage();
        endProcess(ExitDone);
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        say("nl2veldran " NL2VELDRAN_VERSION);
        endProcess(ExitDone);
    }
}

// A failure latched since the last query means a working or output file is
// incomplete: name the file and stop before anything relies on it.
void stopOnLatchedFailure() {
    if (fileStatus == 0) return;
    LatchedFailure failure = latchedFailure;
    takeStatus();
    // The failure may have silenced the end of a console line, such as the line of nets.
    if (console.lineOpen) endLine(console);
    sayFailure(failure.side == FailureSide::Read ? "Lesefehler:" : "Schreibfehler:", failure.name);
    endProcess(ExitFileFailed);
}

// The sorted run starts empty and every phase leaves it so.
void setStartingValues() { currentZone = 0; }

// Both are attempted whatever the first gave; one query covers both.
void openNodePhaseFiles() {
    bind(listFile, nodelistName);
    openRead(listFile);
    bind(runFile, "VELDRAN.II1");
    openWrite(runFile);
}

void runNodePhase() {
    say("Erstelle VELDRAN.INP fuer Region 2:24\r\n");
    attachBuffer(listFile, listBuffer, SlotBufferSize);
    attachBuffer(runFile, runBuffer, SlotBufferSize);
    hostPending = false;
    hubPending = false;
    keepScanning = true;
    scanRegion();
    close(listFile);
    close(runFile);
    stopOnLatchedFailure();
}

void runPointPhase() {
    if (!locatePointlist()) endProcess(ExitDone);
    scanPointlist();
    stopOnLatchedFailure();
}

void runMerge() {
    say("Nun vermische ich sie noch ein wenig ;-)  \r\n");
    mergeIntermediates();
    stopOnLatchedFailure();
    eraseIntermediates();
    // VELDRAN.INP is complete; a working file that will not go is no loss.
    takeStatus();
    say("");
    say("Das war's");
}

}  // namespace

void runConverter(int argc, char** argv) {
    openConsole();
    answerInformationRequest(argc, argv);
    setStartingValues();
    nodelistName = firstWordOf(argc, argv);
    if (nodelistName.length() == 0) assign(nodelistName, "nodelist.*");
    findNodelist();
    openNodePhaseFiles();
    if (takeStatus() != 0) {
        // Named after the nodelist even when VELDRAN.II1 could not be created.
        sayFailure("Lesefehler:", nodelistName);
        endProcess(ExitDone);
    }
    runNodePhase();
    runPointPhase();
    runMerge();
    endProcess(ExitDone);
}
