#include "driver/run_driver.h"

#include <cstring>
#include <string>
#include <vector>

#include "files/console.h"
#include "merge/merge_phase.h"
#include "nodelist/node_phase.h"
#include "nodelist/nodelist_discovery.h"
#include "platform/platform.h"
#include "pointlist/point_phase.h"
#include "state/run_state.h"

#ifndef NL2VELDRAN_VERSION
#define NL2VELDRAN_VERSION "0.0.0"
#endif

namespace nl2veldran {

namespace {

// The one end of every run: the console hands over what it holds, and the
// process ends with `code`, or with ExitInterrupted when the keyboard
// interrupt cut the run short.
[[noreturn]] void endRun(ExitCode code) {
    closeConsole();
    exitProcess(runInterrupted() ? ExitInterrupted : code);
}

void say(TextView text) {
    writeText(console, text, 0);
    endLine(console);
}

void showUsage() {
    say("Aufruf: nl2veldran [NODELIST-Name oder Muster]");
    say("        nl2veldran --version   zeigt die Version");
    say("");
    say("Erstellt VELDRAN.INP fuer Region 2:24 aus der NODELIST und der POINTS24-Liste");
    say("im aktuellen Verzeichnis. Ohne Angabe wird \"nodelist.*\" gesucht; gewaehlt");
    say("wird unter den passenden Namen mit einer Zahl als Endung der zuletzt");
    say("geaenderte. Die Punktliste, alt oder im Boss-Format, heisst POINTS24 mit");
    say("der Endung der NODELIST (oder der eine Woche frueher oder spaeter).");
    say("");
    say("Ende-Codes: 0 fertig, VELDRAN.INP ist neu geschrieben");
    say("            1 keine NODELIST gefunden");
    say("            2 Lese- oder Schreibfehler, keine POINTS24-Liste gefunden,");
    say("              kein Netz der Region 2:24 oder die NODELIST noch gepackt");
    say("            3 ein anderer Lauf in diesem Verzeichnis erstellt VELDRAN.INP gerade");
    say("            255 abgebrochen");
}

// True for the spellings of a help request that users try: none of them can
// name a nodelist with a numeric extension.
bool isHelpRequest(const char* argument) {
    return std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0 ||
           std::strcmp(argument, "/?") == 0;
}

// An answer counts only when it reached someone: standard output took every
// byte of it, and was not closed at the start.
[[noreturn]] void endAnswer() {
    closeConsole();
    endRun(takeStatus() == 0 && !standardOutputWasClosed() ? ExitDone : ExitFileFailed);
}

// A help request and --version answer and end the run; no nodelist carries those names.
void answerInformationRequest(int argc, char** argv) {
    if (argc < 2) return;
    if (isHelpRequest(argv[1])) {
        showUsage();
        endAnswer();
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        say("nl2veldran " NL2VELDRAN_VERSION);
        endAnswer();
    }
}

// Names the file that failed on a line of its own and stops before anything
// relies on it.
[[noreturn]] void stopWithFailure(const LatchedFailure& failure) {
    // The interrupt stopped the run: it is the end, not the file it met.
    if (runInterrupted()) endRun(ExitInterrupted);
    takeStatus();
    // The failure may have silenced the end of a console line, such as the line of nets.
    if (console.lineOpen) endLine(console);
    writeFailureLine(failure.side == FailureSide::Read ? ReadFailure : WriteFailure, failure.name);
    endRun(ExitFileFailed);
}

// Each word names lists or is a pattern for them; without one, "nodelist.*" is.
void chooseNodelist(int argc, char** argv) {
    std::vector<std::string> words = commandWordsOf(argc, argv);
    if (words.empty()) words.emplace_back("nodelist.*");
    DiscoveryOutcome found = findNodelist(words);
    switch (found.result) {
        case Discovery::Chosen:
            return;
        case Discovery::NoneFound:
            say("Es konnte keine NODELIST gefunden werden !!!");
            endRun(ExitNoNodelist);
        case Discovery::StillPacked:
            writeText(console, TextView(found.packedName), 0);
            say(" ist noch gepackt - bitte erst auspacken !!!");
            endRun(ExitFileFailed);
        case Discovery::SearchFailed:
            writeFailureLine(ReadFailure, TextView(found.failedWord));
            endRun(ExitFileFailed);
    }
}

// Two runs in one directory would write the same files at once. The lock file
// is never removed: removing it would let two starting runs lock two
// different files. The system lets go of the lock when the run ends or dies.
void lockTheDirectory() {
    switch (lockForRun("VELDRAN.LCK")) {
        case LockResult::Taken:
            return;
        case LockResult::HeldElsewhere:
            say("VELDRAN.INP wird schon von einem anderen Lauf erstellt !!!");
            endRun(ExitOtherRun);
        case LockResult::Failed:
            writeFailureLine(WriteFailure, "VELDRAN.LCK");
            endRun(ExitFileFailed);
    }
}

// A phase that is done lets the run go on; every other end of a phase ends
// the run with its message.
void goOnAfter(const PhaseOutcome& outcome) {
    switch (outcome.end) {
        case PhaseEnd::Done:
            return;
        case PhaseEnd::FileFailed:
            stopWithFailure(outcome.failure);
        case PhaseEnd::NoNet:
            writeText(console, "In ", 0);
            writeText(console, nodelistName, 0);
            say(" steht kein Netz der Region 2:24 !!!");
            endRun(ExitFileFailed);
        case PhaseEnd::NoPointlist:
            say("");
            say("Notfalls die POINTS24.??? auf die Endung der NODELIST kopieren !");
            endRun(ExitFileFailed);
    }
}

}  // namespace

void runConverter(int argc, char** argv) {
    startRun();
    openConsole();
    answerInformationRequest(argc, argv);
    chooseNodelist(argc, argv);
    lockTheDirectory();
    goOnAfter(runNodePhase());
    goOnAfter(runPointPhase());
    goOnAfter(runMergePhase());
    say("");
    say("Das war's");
    endRun(ExitDone);
}

}  // namespace nl2veldran
