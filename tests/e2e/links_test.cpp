// The run never creates, writes or erases a file outside its directory
// through a link: the working files are made anew whatever stands under
// their names, and the lock file is never opened through a link. A victim
// file lies in another directory; afterwards it must be as it was, and
// nothing new may have appeared beside it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <iostream>
#include <string>

#include "support/console_texts.h"
#include "support/listing.h"
#include "support/run_binary.h"
#include "support/one_net_lists.h"
#include "support/test_files.h"

namespace {

const std::string Victim = "a file of someone else's\r\n";
const std::string CompleteRun = NodePhaseHeader + "Net 2:2401  Net_Alpha\r\n" + NodePhaseEnd +
                                pointPhaseHeader("points24.123") + pointPhaseNets("2401 ") + MergeHeader +
                                RunCompleted;

enum class LinkKind { Symbolic, Hard, Dangling };

struct LinkCase {
    const char* name;  // the run's file that is a link
    LinkKind kind;
    std::string console;
    int exitCode;
    Listing files;  // besides the lists
};

TEST(Links, NoFileOutsideTheDirectoryIsTouchedThroughALink) {
    const Listing complete = {{"VELDRAN.INP", "= " + OneNetOutput}, {"VELDRAN.LCK", "= "}};
    const std::string lockFailure = "Schreibfehler:VELDRAN.LCK\r\n";
    const LinkCase cases[] = {
        {"VELDRAN.II1", LinkKind::Symbolic, CompleteRun, 0, complete},
        {"VELDRAN.II1", LinkKind::Hard, CompleteRun, 0, complete},
        {"VELDRAN.II1", LinkKind::Dangling, CompleteRun, 0, complete},
        {"VELDRAN.II2", LinkKind::Symbolic, CompleteRun, 0, complete},
        {"VELDRAN.II2", LinkKind::Hard, CompleteRun, 0, complete},
        {"VELDRAN.II2", LinkKind::Dangling, CompleteRun, 0, complete},
        // The lock file is never removed, so the link stays, and the run with it.
        {"VELDRAN.LCK", LinkKind::Symbolic, lockFailure, 2, {{"VELDRAN.INP", "= " + OldOutput}}},
        {"VELDRAN.LCK", LinkKind::Dangling, lockFailure, 2, {{"VELDRAN.INP", "= " + OldOutput}}},
    };
    for (const LinkCase& c : cases) {
        const char* kind = c.kind == LinkKind::Symbolic ? "a symbolic link"
                           : c.kind == LinkKind::Hard   ? "a hard link"
                                                        : "a dangling link";
        if (c.kind != LinkKind::Hard && underWine()) {
            std::cout << "not under wine: " << c.name << " as " << kind << "\n";
            continue;
        }
        SCOPED_TRACE(std::string(c.name) + " as " + kind);
        TempDir dir;
        TempDir elsewhere;
        writeFile(dir / "NODELIST.123", OneNetNodelist);
        writeFile(dir / "POINTS24.123", OneNetPointlist);
        writeFile(dir / "VELDRAN.INP", OldOutput);
        writeFile(elsewhere / "victim", Victim);
        const std::string link = dir / c.name;
        Listing files = c.files;
        files["NODELIST.123"] = "= " + OneNetNodelist;
        files["POINTS24.123"] = "= " + OneNetPointlist;
        switch (c.kind) {
            case LinkKind::Symbolic:
                ASSERT_EQ(symlink((elsewhere / "victim").c_str(), link.c_str()), 0);
                if (files.count(c.name) == 0 && c.exitCode != 0) files[c.name] = "-> " + (elsewhere / "victim");
                break;
            case LinkKind::Hard:
                ASSERT_EQ(::link((elsewhere / "victim").c_str(), link.c_str()), 0);
                break;
            case LinkKind::Dangling:
                ASSERT_EQ(symlink((elsewhere / "made-through-the-link").c_str(), link.c_str()), 0);
                if (files.count(c.name) == 0 && c.exitCode != 0) {
                    files[c.name] = "-> " + (elsewhere / "made-through-the-link");
                }
                break;
        }

        RunResult run = runConverterIn(dir.path());

        EXPECT_EQ(visible(run.output), visible(c.console));
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(shown(listingOf(dir)), shown(files));
        EXPECT_EQ(shown(listingOf(elsewhere)), shown({{"victim", "= " + Victim}}));
    }
}

}  // namespace
