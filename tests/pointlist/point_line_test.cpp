#include "pointlist/point_line.h"

#include <gtest/gtest.h>

#include <string>

#include "files/console.h"
#include "order/sorted_run.h"
#include "platform/in_memory.h"
#include "state/run_state.h"
#include "support/bytes.h"

using namespace nl2veldran;

namespace {

const std::string Marker = "49-00Fehler => ";

// Each point line goes through the sorted run into a working file, so the test
// sees the line exactly as the run writes it. Each test starts in an empty
// directory in memory.
class PointLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        memory::reset();
        startRun();
        bind(runFile, "run.out");
    }

    // The map line that makePointLine builds for `line` under the given boss.
    std::string mapLineOf(const char* line, const char* net, const char* boss) {
        assign(currentNet, net);
        assign(bossNode, boss);
        makeBossParts();
        openSlot(runFile, "run.out", SlotMode::Write);
        makePointLine(Text(line));
        flushRun();
        close(runFile);
        std::string written = memory::fileBytes("run.out").value_or("<unreadable>");
        if (written.size() >= 2 && written.compare(written.size() - 2, 2, "\r\n") == 0) {
            written.resize(written.size() - 2);
        }
        return written;
    }
};

struct LineCase {
    const char* line;
    const char* net;
    const char* boss;
    std::string mapLine;
};

TEST_F(PointLineTest, BuildsPrefixLocationAddressAndMark) {
    const LineCase cases[] = {
        {",1,P1,Town A,Person A,49-6151-111,300,XA", "2426", "100", "49-6151#TOWN A (2:2426/100.1)P"},
        {",12,Name,Some-where,Op,6151-12345,300,CM", "2426", "100", "49-6151#SOME-WHERE (2:2426/100.12)P"},
        {",7,Sys,Bad Ort,X Y,49-06151-999,300,XA,V32B", "2426", "100", "49-6151#BAD ORT (2:2426/100.7)P"},
        {",5,N,Loc,Op,-Unpublished-,300", "2426", "100", "@U-published#LOC (2:2426/100.5)P"},
        // The phone is the last field, so field 6 has no closing comma and is empty.
        {",5,N,Loc,Op,49-6151-1", "2426", "100", Marker + "LOC (2:2426/100.5)P"},
        {",5,N,Loc", "2426", "100", Marker + " (2:2426/100.5)P"},
        {",,,,,,", "2426", "100", Marker + " (2:2426/100.)P"},
        // No second comma: the point number is empty as well.
        {",5", "2426", "100", Marker + " (2:2426/100.)P"},
        // Points before the first boss line, or of a boss whose node was not found.
        {",5,N,Loc,Op,49-6151-1,300", "", "100", "49-6151#LOC (2:/100.5)P"},
        {",5,N,Loc,Op,49-6151-1,300", "2426", "", "49-6151#LOC (2:2426/.5)P"},
        // Only a to z are capitalised; other bytes pass unchanged.
        {",3,N,m\xFC"
         "nster-ost,Op,49-251-1,300",
         "2426", "100", "49-251#M\xFC" "NSTER-OST (2:2426/100.3)P"},
    };
    for (const LineCase& c : cases) {
        hostPending = true;
        hubPending = true;
        EXPECT_EQ(visible(mapLineOf(c.line, c.net, c.boss)), visible(c.mapLine)) << "point line '" << c.line << "'";
        EXPECT_TRUE(hostPending && hubPending) << "the node marks are not the point line's to clear";
        EXPECT_EQ(currentNet.view(), c.net);
        EXPECT_EQ(bossNode.view(), c.boss);
    }
    EXPECT_EQ(fileStatus, 0);
}

// The points of a boss share the boss's address and key; a boss that comes
// back after another, and a boss that differs only in its net or its node,
// still give their own.
TEST_F(PointLineTest, EachBossGivesItsOwnAddressAndKey) {
    const struct {
        const char* net;
        const char* boss;
    } bosses[] = {{"2426", "7"}, {"2426", "5"}, {"2426", "7"}, {"2425", "7"}, {"2426", "5"}, {"24.6", "5"}};
    openSlot(runFile, "run.out", SlotMode::Write);
    for (const auto& b : bosses) {
        assign(currentNet, b.net);
        assign(bossNode, b.boss);
        makeBossParts();
        makePointLine(Text(",1,N,Ort,Op,49-40-1,300"));
    }
    flushRun();
    close(runFile);
    EXPECT_EQ(visible(memory::fileBytes("run.out").value_or("<unreadable>")),
              visible("49-40#ORT (2:24.6/5.1)P\r\n"  // key 2:24: the net's dot cuts it
                      "49-40#ORT (2:2425/7.1)P\r\n"
                      "49-40#ORT (2:2426/5.1)P\r\n"
                      "49-40#ORT (2:2426/5.1)P\r\n"
                      "49-40#ORT (2:2426/7.1)P\r\n"
                      "49-40#ORT (2:2426/7.1)P\r\n"));
}

}  // namespace
