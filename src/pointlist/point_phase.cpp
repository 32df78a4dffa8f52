/*
 * Runs the point phase in one straight sequence over the shared listFile and runFile, from finding
 * the list to closing both.
 */
#include "pointlist/point_phase.h"

#include "files/console.h"
#include "pointlist/pointlist_location.h"
#include "pointlist/pointlist_scan.h"
#include "state/run_state.h"

namespace nl2veldran {

PhaseOutcome runPointPhase() {
    // Leaving here comes before runFile is opened, so VELDRAN.II2 stays untouched.
    if (!locatePointlist()) return PhaseOutcome{PhaseEnd::NoPointlist, {}};
    startPointPhase();
    // Made anew, so that nothing under its name (a link) leads elsewhere.
    openSlot(runFile, "VELDRAN.II2", SlotMode::WriteNew);
    writeText(console, "Lese      :", 0);
    writeText(console, pointlistName, 0);
    endLine(console);
    writeText(console, "Ergaenze VELDRAN.INP mit Points der Region 2:24\r\n", 0);
    endLine(console);
    scanPointlist();
    close(listFile);
    close(runFile);
    endLine(console);
    // Asked for after both closes, so that a failure latched by either still counts.
    return outcomeOfStatus();
}

}  // namespace nl2veldran
