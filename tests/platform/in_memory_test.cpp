// The in-memory platform that the fuzz targets run on: the converter over it
// gives what it gives over the real system, and a full disk fails the way the
// whole-run target judges it.
#include "platform/in_memory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "driver/run_driver.h"
#include "files/file_status.h"
#include "files/line_file.h"
#include "state/run_state.h"
#include "support/bytes.h"
#include "support/memory_run.h"

using namespace nl2veldran;

namespace {

// Hands the text over in a single write and returns the whole result, so a caller can check
// separately how many bytes went out and whether the write failed. The bytes go as they are, zero
// bytes included, and the length must fit an int.
TransferResult writeBytes(FileHandle file, const std::string& bytes) {
    return writeBlock(file, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
}

// Reads on in blocks of 4 until a read delivers nothing. A failed read with count 0 ends the loop
// just as the end of the file does, so the caller gets the bytes so far and no sign of the error.
std::string readAll(FileHandle file) {
    std::string bytes;
    unsigned char block[4];
    for (TransferResult got; (got = readBlock(file, block, sizeof block)).count > 0;) {
        bytes.append(reinterpret_cast<const char*>(block), static_cast<std::size_t>(got.count));
    }
    return bytes;
}

// The only test here that runs the converter to its end: its state is a fresh process's.
TEST(InMemoryPlatform, ConvertsTheBundledListsAsOnTheRealSystem) {
    // The platform's files, lock, limits and faults are shared by the tests of this process, so a
    // test starts by resetting them.
    memory::reset();
    memory::putFile("NODELIST.358", exampleFile("NODELIST.358"));
    memory::putFile("points24.358", exampleFile("points24.358"));
    // An earlier run's output must be replaced, not extended.
    memory::putFile("VELDRAN.INP", "left from an earlier run\r\n");
    char program[] = "nl2veldran";
    char* argv[] = {program, nullptr};
    // -1 is no exit code the test accepts, so a converter that returned without throwing
    // ProcessExit would fail the check for 0.
    int exitCode = -1;
    try {
        runConverter(1, argv);
    } catch (const memory::ProcessExit& exit) {
        exitCode = exit.exitCode;
    }
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(visible(memory::standardOutputBytes()), visible(expectedFile("example_console.txt")));
    // A missing file turns into the text "<missing>", so the comparison fails with a readable
    // difference.
    EXPECT_EQ(visible(memory::fileBytes("VELDRAN.INP").value_or("<missing>")),
              visible(expectedFile("example_VELDRAN.INP")));
    // The names come sorted by byte value, capitals before small letters. The list is exact: the
    // lock file stays after the run, and no temporary file may be left.
    EXPECT_EQ(memory::fileNames(),
              (std::vector<std::string>{"NODELIST.358", "VELDRAN.INP", "VELDRAN.LCK", "points24.358"}));
}

// The whole-run target counts on it: what fits is stored, the write that does
// not fit reports how much went out, and nothing goes out after it.
TEST(InMemoryPlatform, AFullDiskStoresWhatFitsAndFailsEveryWriteAfter) {
    memory::reset();
    // Room for 5 bytes: "abc" leaves 2, so "defg" stores "de" and fails with count 2, and "h"
    // finds no room at all. The file ends as "abcde".
    memory::limitWrites(5);
    OpenResult created = createForWriting("OUT");
    ASSERT_EQ(created.error, 0);
    TransferResult first = writeBytes(created.handle, "abc");
    EXPECT_EQ(first.count, 3);
    EXPECT_EQ(first.error, 0);
    TransferResult second = writeBytes(created.handle, "defg");
    EXPECT_EQ(second.count, 2);
    EXPECT_EQ(second.error, ENOSPC);
    TransferResult third = writeBytes(created.handle, "h");
    EXPECT_EQ(third.count, 0);
    EXPECT_EQ(third.error, ENOSPC);
    // Standard output is not on the disk.
    EXPECT_EQ(writeBytes(standardOutput(), "console").error, 0);
    EXPECT_EQ(closeFile(created.handle), 0);
    EXPECT_EQ(memory::fileBytes("OUT"), "abcde");
    // Neither the 2 refused bytes of "defg", nor "h", nor the 7 bytes sent to standard output are
    // counted.
    EXPECT_EQ(memory::bytesWritten(), 5u);
    EXPECT_EQ(memory::standardOutputBytes(), "console");
}

// Walks one small directory through the seam's calls, and the steps build on each other: LIST is
// read, cut, rewritten, replaced by TMP and at last removed, so that the later listing holds just
// the lock file besides the two directory names.
TEST(InMemoryPlatform, KeepsTheContractsOfTheSeam) {
    memory::reset();
    memory::putFile("LIST", "old");

    EXPECT_EQ(openForReading("MISSING").error, ErrorNoSuchFile);
    EXPECT_EQ(openForReading(".").error, ErrorIsDirectory);
    OpenResult reader = openForReading("LIST");
    ASSERT_EQ(reader.error, 0);
    EXPECT_EQ(readAll(reader.handle), "old");
    EXPECT_NE(writeBytes(reader.handle, "x").error, 0);
    EXPECT_EQ(closeFile(reader.handle), 0);
    EXPECT_NE(closeFile(reader.handle), 0) << "a handle closes once";

    EXPECT_NE(createExclusively("LIST").error, 0);
    EXPECT_EQ(memory::fileBytes("LIST"), "old") << "a refused exclusive create leaves the file";
    OpenResult writer = createForWriting("LIST");
    ASSERT_EQ(writer.error, 0);
    // The cut happens at the open, before a byte is written, so a run that stops between the two
    // leaves an empty file.
    EXPECT_EQ(memory::fileBytes("LIST"), "") << "creating cuts an existing file";
    writeBytes(writer.handle, "new");
    closeFile(writer.handle);

    OpenResult fresh = createExclusively("TMP");
    ASSERT_EQ(fresh.error, 0);
    writeBytes(fresh.handle, "tmp");
    // The handle goes over to the replace, which closes it; a caller must not close it again.
    EXPECT_EQ(replaceFile(fresh.handle, "TMP", "LIST"), 0);
    EXPECT_NE(closeFile(fresh.handle), 0) << "the replace closed it";
    EXPECT_EQ(memory::fileBytes("LIST"), "tmp");
    EXPECT_EQ(kindOf("TMP"), EntryKind::Missing);
    EXPECT_EQ(kindOf("LIST"), EntryKind::PlainFile);
    EXPECT_EQ(kindOf(".."), EntryKind::Directory);

    EXPECT_EQ(lockForRun("LOCK"), LockResult::Taken);
    // A second attempt from the same process counts as another holder; the lock is not shared
    // within a run.
    EXPECT_EQ(lockForRun("LOCK"), LockResult::HeldElsewhere);
    EXPECT_EQ(kindOf("LOCK"), EntryKind::PlainFile);

    EXPECT_EQ(removeFile("LIST"), 0);
    EXPECT_EQ(removeFile("LIST"), ErrorNoSuchFile);
    std::vector<std::string> listed;
    for (const DirectoryEntry& entry : listDirectory(".").entries) listed.push_back(entry.name);
    EXPECT_EQ(listed, (std::vector<std::string>{".", "..", "LOCK"}));
    EXPECT_EQ(listDirectory("lists/").error, ErrorNoSuchFile);

    // Two entries are delivered and the next read fails. The listing carries both the error and
    // the entries before it, so a caller has to look at the error before it relies on the entries.
    memory::failDirectoryReads(2, EIO);
    DirectoryListing cut = listDirectory(".");
    EXPECT_EQ(cut.error, EIO);
    ASSERT_EQ(cut.entries.size(), 2u);
    EXPECT_EQ(cut.entries[1].name, "..");

    memory::reset();
    EXPECT_EQ(memory::fileNames(), std::vector<std::string>{});
    // The lock was still held when the reset came; without the reset this would be HeldElsewhere.
    EXPECT_EQ(lockForRun("LOCK"), LockResult::Taken) << "a reset is a new process";
    EXPECT_EQ(listDirectory(".").error, 0) << "a reset reads directories to their end again";
}

// One run over a directory whose listing breaks off: the words given after the program name, and
// the exact console text the run must end with.
struct FailedSearchCase {
    const char* what;
    std::size_t entriesRead;  // before the read that fails; "." and ".." come first
    std::vector<std::string> args;
    std::string console;
};

// A search cut short by a read error must not convert what it met before the
// error, last week's list say, nor say that no nodelist exists. These runs end
// in discovery, before any state but the console and the names has changed.
TEST(InMemoryPlatform, ADirectoryThatCannotBeReadToItsEndEndsTheRunBeforeAnythingIsTouched) {
    // With 3 entries read, the search has met ".", ".." and NODELIST.351 but not NODELIST.358. In
    // the last case the first word has thus been met already, and the run must still fail on it.
    const FailedSearchCase cases[] = {
        {"the first read fails", 0, {}, "Lesefehler:nodelist.*\r\n"},
        {"the third read fails, after last week's list", 3, {}, "Lesefehler:nodelist.*\r\n"},
        {"the word is named as given", 3, {"NODELIST.3?8"}, "Lesefehler:NODELIST.3?8\r\n"},
        {"of several words the first named", 3, {"NODELIST.351", "NODELIST.358"}, "Lesefehler:NODELIST.351\r\n"},
    };
    for (const FailedSearchCase& c : cases) {
        SCOPED_TRACE(c.what);
        memory::reset();
        // The older list holds the same valid content as the newer one, so a run that wrongly took
        // it would have something to convert and be found out by the checks below.
        memory::putFile("NODELIST.351", exampleFile("NODELIST.358"));
        memory::putFile("NODELIST.358", exampleFile("NODELIST.358"));
        memory::putFile("points24.358", exampleFile("points24.358"));
        memory::putFile("VELDRAN.INP", "left from an earlier run\r\n");
        memory::failDirectoryReads(c.entriesRead, EIO);
        // The argument vector needs writable characters, and the case is const, so the words are
        // copied. The pointers below point into this copy, which must neither change nor go away
        // before the run ends.
        std::vector<std::string> words = c.args;
        std::vector<char*> argv;
        char program[] = "nl2veldran";
        argv.push_back(program);
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        int exitCode = -1;
        try {
            // The closing null pointer is not counted: with two words the vector holds four
            // pointers and the count passed is 3.
            runConverter(static_cast<int>(argv.size()) - 1, argv.data());
        } catch (const memory::ProcessExit& exit) {
            exitCode = exit.exitCode;
        }
        EXPECT_EQ(exitCode, 2);
        EXPECT_EQ(visible(memory::standardOutputBytes()), visible(c.console));
        // VELDRAN.LCK is absent here, though a completed run leaves it: the run ended before it
        // took the lock.
        EXPECT_EQ(memory::fileNames(),
                  (std::vector<std::string>{"NODELIST.351", "NODELIST.358", "VELDRAN.INP", "points24.358"}));
        EXPECT_EQ(memory::fileBytes("VELDRAN.INP"), "left from an earlier run\r\n");
        // Files placed by putFile do not count as written, so 0 means the run itself wrote nothing
        // to the disk.
        EXPECT_EQ(memory::bytesWritten(), 0u);
    }
}

// Every fault acts on the call it names, as the system's call would fail, and
// once: the same call made again goes ahead.
TEST(InMemoryPlatform, AFaultFailsTheNthCallOfItsKindOnce) {
    memory::reset();
    memory::putFile("LIST", "0123456789");
    // Calls are counted from the moment the fault is set, so 2 lets the next open pass and fails
    // the one after it.
    memory::failCall(memory::Call::OpenForReading, 2, EACCES);
    EXPECT_EQ(openForReading("LIST").error, 0);
    EXPECT_EQ(openForReading("LIST").error, EACCES);
    OpenResult list = openForReading("LIST");
    ASSERT_EQ(list.error, 0);

    unsigned char block[8];
    // Both settings count the same reads: the first is halved from 8 to 4 bytes, the second fails,
    // and the third gets the remaining 6 of the 10.
    memory::shortenRead(1);
    memory::failCall(memory::Call::Read, 2, EIO);
    EXPECT_EQ(readBlock(list.handle, block, 8).count, 4) << "a short read delivers half";
    TransferResult failed = readBlock(list.handle, block, 8);
    EXPECT_EQ(failed.error, EIO);
    EXPECT_EQ(failed.count, 0);
    EXPECT_EQ(readBlock(list.handle, block, 8).count, 6) << "the failed read took nothing";
    memory::failCall(memory::Call::Close, 1, EIO);
    EXPECT_EQ(closeFile(list.handle), EIO);
    EXPECT_EQ(closeFile(list.handle), EBADF) << "a failed close closes all the same";

    // A failed create leaves no entry behind; otherwise the exclusive create made again below
    // would be refused.
    memory::failCall(memory::Call::Create, 1, ENOSPC);
    EXPECT_EQ(createExclusively("OUT").error, ENOSPC);
    EXPECT_EQ(kindOf("OUT"), EntryKind::Missing);
    OpenResult out = createExclusively("OUT");
    ASSERT_EQ(out.error, 0);
    // Of 6 bytes 3 are stored, and this "abc" is what OUT still holds at the check after the
    // failed remove.
    memory::failCall(memory::Call::Write, 1, ErrorShortWrite);
    TransferResult cut = writeBytes(out.handle, "abcdef");
    EXPECT_EQ(cut.error, ErrorShortWrite);
    EXPECT_EQ(cut.count, 3) << "a failing write stores the first half";
    memory::failCall(memory::Call::FlushToDisk, 1, EIO);
    EXPECT_EQ(flushToDisk(out.handle), EIO);
    EXPECT_EQ(flushToDisk(out.handle), 0);
    memory::failCall(memory::Call::CopyPermissions, 1, EPERM);
    EXPECT_EQ(copyPermissions("LIST", out.handle), EPERM);
    memory::failCall(memory::Call::CopyAttributes, 1, EIO);
    EXPECT_FALSE(copyAttributes("LIST", out.handle));
    EXPECT_TRUE(copyAttributes("LIST", out.handle));
    // After a failed replace the new file keeps its old name and its bytes, but its handle is
    // gone. Clearing it away is left to the caller.
    memory::failCall(memory::Call::Replace, 1, EXDEV);
    EXPECT_EQ(replaceFile(out.handle, "OUT", "LIST"), EXDEV);
    EXPECT_EQ(memory::fileBytes("LIST"), "0123456789") << "a failed replace renames nothing";
    EXPECT_EQ(closeFile(out.handle), EBADF) << "... and closes";
    memory::failCall(memory::Call::FlushDirectory, 1, EIO);
    EXPECT_EQ(flushDirectory(), EIO);
    memory::failCall(memory::Call::Remove, 1, EBUSY);
    EXPECT_EQ(removeFile("OUT"), EBUSY);
    EXPECT_EQ(memory::fileBytes("OUT"), "abc");
    // This fault fails the listing as a whole and yields no entries, unlike failDirectoryReads,
    // which delivers those before the error.
    memory::failCall(memory::Call::ListDirectory, 1, EIO);
    DirectoryListing listing = listDirectory(".");
    EXPECT_EQ(listing.error, EIO);
    EXPECT_TRUE(listing.entries.empty());
    // A lock call that fails is told apart from a lock held by another, and it takes nothing, so
    // the next attempt succeeds.
    memory::failCall(memory::Call::Lock, 1, EIO);
    EXPECT_EQ(lockForRun("LOCK"), LockResult::Failed);
    EXPECT_EQ(lockForRun("LOCK"), LockResult::Taken);

    EXPECT_FALSE(interruptRequested());
    memory::failCall(memory::Call::Remove, 1, ErrorInterrupted);
    EXPECT_EQ(removeFile("OUT"), ErrorInterrupted);
    EXPECT_TRUE(interruptRequested()) << "an interrupted call is the interrupt pressed";

    memory::reset();
    memory::putFile("LIST", "x");
    EXPECT_EQ(openForReading("LIST").error, 0) << "a reset drops the faults and counts anew";
}

// The log lets other tests check the order of steps, such as a flush before a rename. Failed calls
// are logged too, marked "failed"; putFile and writes to standard output leave no entry.
TEST(InMemoryPlatform, LogsWhatIsDoneToFilesInOrder) {
    memory::reset();
    memory::putFile("LIST", "x");
    OpenResult list = openForReading("LIST");
    unsigned char block[4];
    readBlock(list.handle, block, sizeof block);
    closeFile(list.handle);
    OpenResult out = createExclusively("TMP");
    writeBytes(out.handle, "y");
    writeBytes(standardOutput(), "console");
    flushToDisk(out.handle);
    memory::failCall(memory::Call::CopyPermissions, 1, EPERM);
    copyPermissions("LIST", out.handle);
    // One call, two entries: the close of TMP comes before the rename.
    replaceFile(out.handle, "TMP", "LIST");
    flushDirectory();
    removeFile("MISSING");
    EXPECT_EQ(memory::events(),
              (std::vector<std::string>{"open LIST", "read LIST", "close LIST", "create TMP", "write TMP", "flush TMP",
                                        "copy permissions LIST failed", "close TMP", "rename TMP LIST",
                                        "flush directory", "remove MISSING failed"}));
}

// Lines written in one go leave the file as writing them one by one does,
// with the disk full at every place of the lines and the block ends: the same
// bytes on the disk, and the same left in the buffer for the close to try.
TEST(InMemoryPlatform, LinesWrittenInOneGoEqualLinesWrittenOneByOneOnAFullDisk) {
    std::vector<std::string> lines;
    std::string bytes;
    // The lengths run from 0 to 22, for example 0, 7, 14, 21, 5, so there are empty lines and,
    // with CR LF, lines longer than the two smaller buffers. Some begin with a bare LF, which must
    // pass as data and not as a line end.
    for (int i = 0; i < 60; ++i) {
        std::string line(static_cast<std::size_t>((i * 7) % 23), static_cast<char>('a' + i % 26));
        if (i % 5 == 0 && !line.empty()) line[0] = '\n';
        lines.push_back(line);
        bytes += line + "\r\n";
    }
    for (int bufferSize : {8, 13, 64}) {
        // The lines make 780 bytes with their ends. Both limits are included: room 0 fails from
        // the first byte, room 780 holds everything.
        for (std::size_t room = 0; room <= bytes.size(); ++room) {
            std::string written[2];
            for (int way = 0; way < 2; ++way) {
                memory::reset();
                startRun();
                // Declared before the file and kept until after the close, because the file holds
                // unwritten bytes in it that the close still writes out.
                std::vector<unsigned char> buffer(static_cast<std::size_t>(bufferSize));
                LineFile file;
                bind(file, "OUT");
                openWrite(file);
                attachBuffer(file, buffer.data(), bufferSize);
                memory::limitWrites(room);
                if (way == 0) {
                    for (const std::string& line : lines) writeLine(file, TextView(std::string_view(line)));
                } else {
                    writeLines(file, TextView(std::string_view(bytes)));
                }
                // Taken before the close, so that it tells how the writing of the lines went and
                // not how the close did.
                std::int16_t failed = fileStatus;
                // What the close still hands over lands once there is room.
                memory::limitWrites(bytes.size());
                close(file);
                // The mark makes the two ways differ when they store the same bytes but one of
                // them reports no failure.
                written[way] = memory::fileBytes("OUT").value_or("<missing>") + (failed != 0 ? "|failed" : "");
            }
            ASSERT_EQ(visible(written[1]), visible(written[0])) << "buffer " << bufferSize << ", room " << room;
        }
    }
}

}  // namespace
