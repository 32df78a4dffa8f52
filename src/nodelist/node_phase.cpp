#include "nodelist/node_phase.h"

#include <cassert>

#include "files/console.h"
#include "nodelist/region_scan.h"
#include "state/run_state.h"

namespace nl2veldran {

PhaseOutcome runNodePhase() {
    openSlot(listFile, nodelistName, SlotMode::Read, nodelistDirectory);
    // Made anew, so that nothing under its name (a link) leads elsewhere.
    openSlot(runFile, "VELDRAN.II1", SlotMode::WriteNew);
    if (fileStatus != 0) {
        // The nodelist is what the user chose: it is named whenever it did
        // not open, even when VELDRAN.II1 failed too.
        if (listFile.state == FileState::Reading) return outcomeOfStatus();
        assert(nodelistName.length() <= FileNameCapacity && "discovery chooses only names a line file keeps");
        PhaseOutcome unreadable{PhaseEnd::FileFailed, {}};
        assign(unreadable.failure.name, nodelistName);
        unreadable.failure.side = FailureSide::Read;
        return unreadable;
    }
    writeText(console, "Erstelle VELDRAN.INP fuer Region 2:24\r\n", 0);
    endLine(console);
    startNodePhase();
    bool netFound = scanRegion();
    close(listFile);
    close(runFile);
    if (fileStatus != 0) return outcomeOfStatus();
    // A list without a net of the region (cut short, packed, of another
    // region) would make a map of points alone; the old map is worth more.
    if (!netFound) return PhaseOutcome{PhaseEnd::NoNet, {}};
    return PhaseOutcome{};
}

}  // namespace nl2veldran
