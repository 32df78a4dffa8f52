/*
 * Drives runMergePhase over a small node file and point file held in memory, once undisturbed and
 * once for each injected failure. Each row resets the memory and the run state, puts both files,
 * then lets arrange disturb them before the console opens. The outcome is then compared together
 * with the shared fileStatus and interruptEndsRun, the survival of VELDRAN.II1 and the console
 * text.
 */
#include "merge/merge_phase.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>

#include "files/console.h"
#include "platform/in_memory.h"
#include "state/run_state.h"
#include "support/bytes.h"
#include "support/console_texts.h"

using namespace nl2veldran;

namespace {

const std::string NodeLines = crlfLines({"49-30#ALPHADORF (2:2401/0)H", "49-30#ALPHADORF (2:2401/5)"});
const std::string PointLines = crlfLines({"49-30#ALPHADORF (2:2401/5.1)P"});

struct MergePhaseCase {
    const char* what;
    std::function<void()> arrange;
    PhaseEnd end;
    std::string failedName;       // FileFailed only
    bool nodeLinesLeft;           // VELDRAN.II1 still there
    bool interruptStillEndsRun;
};

// Only a complete merge lets go of its working files and of the interrupt;
// a working file that will not go changes nothing of a complete merge.
TEST(MergePhase, ErasesTheWorkingFilesOnlyOnceTheMergeIsComplete) {
    const MergePhaseCase cases[] = {
        {"a complete merge", [] {}, PhaseEnd::Done, "", false, false},
        {"a working file that does not open", [] { memory::putDirectory("VELDRAN.II2"); }, PhaseEnd::FileFailed,
         "VELDRAN.II2", true, true},
        {"a working file that will not go", [] { memory::failCall(memory::Call::Remove, 1, EACCES); },
         PhaseEnd::Done, "", true, false},
    };
    for (const MergePhaseCase& c : cases) {
        memory::reset();
        startRun();
        memory::putFile("VELDRAN.II1", NodeLines);
        memory::putFile("VELDRAN.II2", PointLines);
        // Runs after both putFile calls, so that a row can put a directory where VELDRAN.II2
        // already stands.
        c.arrange();
        openConsole();

        PhaseOutcome outcome = runMergePhase();
        EXPECT_EQ(outcome.end, c.end) << c.what;
        if (c.end == PhaseEnd::FileFailed) {
            EXPECT_EQ(outcome.failure.name.view(), c.failedName) << c.what;
        }
        // A failed phase leaves its status set, while a refused Remove must leave it at 0, because
        // that row still ends as Done.
        EXPECT_EQ(fileStatus != 0, c.end == PhaseEnd::FileFailed) << c.what;
        EXPECT_EQ(memory::fileBytes("VELDRAN.II1").has_value(), c.nodeLinesLeft) << c.what;
        EXPECT_EQ(interruptEndsRun, c.interruptStillEndsRun) << c.what;
        closeConsole();
        EXPECT_EQ(visible(memory::standardOutputBytes()), visible(MergeHeader)) << c.what;
    }
}

}  // namespace
