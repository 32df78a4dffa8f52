// startRun over what the tests of the pieces leave behind: a sorted run that
// still holds lines, and an entry pool cut down for a test.
#include <gtest/gtest.h>

#include <string>

#include "order/sorted_run.h"
#include "platform/in_memory.h"
#include "state/run_state.h"

using namespace nl2veldran;

namespace {

TEST(StartRun, EmptiesTheSortedRunAndGivesBackTheWholePool) {
    memory::reset();
    startRun();
    const int wholePool = freeEntryMemory();
    limitEntryPool(4);
    // Out of key order, so the lines are held as entries of the pool.
    insertEntry(Text("49-40#B (2:2401/2)"));
    insertEntry(Text("49-40#A (2:2401/1)"));
    ASSERT_EQ(sortedRun.count, 2);

    startRun();
    EXPECT_EQ(sortedRun.count, 0);
    EXPECT_EQ(freeEntryMemory(), wholePool);
    openSlot(runFile, "run.out", SlotMode::Write);
    insertEntry(Text("49-40#C (2:2401/3)"));
    flushRun();
    close(runFile);
    EXPECT_EQ(memory::fileBytes("run.out").value_or("<missing>"), "49-40#C (2:2401/3)\r\n");
}

}  // namespace
