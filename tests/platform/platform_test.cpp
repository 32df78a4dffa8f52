// The platform seam against the real system, in a directory of its own. The
// same cases run on POSIX and, built with mingw-w64, on Windows under wine, so
// both implementations keep one contract.
#include "platform/platform.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace nl2veldran {
namespace {

namespace fs = std::filesystem;

class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = fs::current_path();
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        directory_ = fs::temp_directory_path() / ("nl2veldran-platform-" + std::to_string(stamp));
        ASSERT_TRUE(fs::create_directory(directory_));
        fs::current_path(directory_);
    }

    void TearDown() override {
        std::error_code ignored;
        fs::current_path(previous_, ignored);
        // Read-only files would stop the removal on Windows.
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(directory_, ignored)) {
            fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ignored);
        }
        fs::remove_all(directory_, ignored);
    }

private:
    fs::path previous_;
    fs::path directory_;
};

// Writes `bytes` into a new file `name` through the seam.
void writeThrough(const std::string& name, const std::string& bytes) {
    OpenResult created = createForWriting(name);
    ASSERT_EQ(created.error, 0) << name;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    TransferResult written = writeBlock(created.handle, data, static_cast<int>(bytes.size()));
    EXPECT_EQ(written.error, 0);
    EXPECT_EQ(written.count, static_cast<int>(bytes.size()));
    EXPECT_EQ(closeFile(created.handle), 0);
}

// The whole file `name` read through the seam, in blocks of 7 bytes so that
// the end is met after a full block.
std::string readThrough(const std::string& name) {
    OpenResult opened = openForReading(name);
    if (opened.error != 0) return "<open failed: " + std::to_string(opened.error) + ">";
    std::string bytes;
    unsigned char block[7];
    for (;;) {
        TransferResult got = readBlock(opened.handle, block, sizeof block);
        if (got.error != 0) {
            bytes += "<read failed>";
            break;
        }
        if (got.count == 0) break;
        bytes.append(reinterpret_cast<const char*>(block), static_cast<std::size_t>(got.count));
    }
    closeFile(opened.handle);
    return bytes;
}

const DirectoryEntry* entryNamed(const std::vector<DirectoryEntry>& entries, const std::string& name) {
    auto found = std::find_if(entries.begin(), entries.end(), [&](const DirectoryEntry& e) { return e.name == name; });
    return found == entries.end() ? nullptr : &*found;
}

TEST_F(PlatformTest, BytesComeBackExactlyAsWritten) {
    // No text mode anywhere: CR, LF, Ctrl-Z and NUL pass as they are.
    const std::string bytes = std::string("A\r\nB\nC\rD\x1a" "E\0F\r\n", 13) + std::string(20, 'x');
    writeThrough("DATA.BIN", bytes);
    EXPECT_EQ(readThrough("DATA.BIN"), bytes);
    EXPECT_EQ(fs::file_size("DATA.BIN"), bytes.size());
}

TEST_F(PlatformTest, CreatingForWritingEmptiesAnExistingFile) {
    writeThrough("VELDRAN.INP", std::string(100, 'o'));
    writeThrough("VELDRAN.INP", "new\r\n");
    EXPECT_EQ(readThrough("VELDRAN.INP"), "new\r\n");
}

TEST_F(PlatformTest, OpenFailuresSayWhy) {
    fs::create_directory("LISTS");
    struct Case {
        const char* name;
        int reading;  // error of openForReading
    } const cases[] = {
        {"NODELIST.123", ErrorNoSuchFile},
        {"", ErrorNoSuchFile},
        {"NOSUCH/NODELIST.123", ErrorNoSuchFile},
        {"LISTS", ErrorIsDirectory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenResult opened = openForReading(c.name);
        EXPECT_EQ(opened.error, c.reading);
        EXPECT_EQ(opened.handle, NoHandle);
    }
    EXPECT_EQ(createForWriting("LISTS").error, ErrorIsDirectory);
}

TEST_F(PlatformTest, HandlesMoveDataOnlyTheWayTheyWereOpened) {
    writeThrough("DATA.BIN", "data");
    OpenResult reading = openForReading("DATA.BIN");
    ASSERT_EQ(reading.error, 0);
    const unsigned char byte = 'x';
    EXPECT_NE(writeBlock(reading.handle, &byte, 1).error, 0);
    EXPECT_FALSE(isTerminal(reading.handle));
    closeFile(reading.handle);

    OpenResult writing = createForWriting("OUT.BIN");
    ASSERT_EQ(writing.error, 0);
    unsigned char block[4];
    EXPECT_NE(readBlock(writing.handle, block, sizeof block).error, 0);
    EXPECT_EQ(flushToDisk(writing.handle), 0);
    closeFile(writing.handle);
    EXPECT_EQ(readThrough("DATA.BIN"), "data");
}

// A flush the system refuses is no success: the lines might not be on the disk.
TEST_F(PlatformTest, AFlushTheSystemRefusesFails) {
#ifdef _WIN32
    // Forcing a file to the disk takes a handle that may write it.
    writeThrough("DATA.BIN", "data");
    OpenResult reading = openForReading("DATA.BIN");
    ASSERT_EQ(reading.error, 0);
    EXPECT_NE(flushToDisk(reading.handle), 0);
    closeFile(reading.handle);
#else
    // A pipe has no disk to force anything to.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    EXPECT_EQ(flushToDisk(ends[1]), EINVAL);
    ::close(ends[0]);
    ::close(ends[1]);
#endif
}

TEST_F(PlatformTest, ExclusiveCreationMeetsNoExistingEntry) {
    writeThrough("VELDRAN.TMP", "stale");
    fs::create_directory("TMPDIR");
    EXPECT_NE(createExclusively("VELDRAN.TMP").error, 0);
    EXPECT_NE(createExclusively("TMPDIR").error, 0);
    EXPECT_EQ(readThrough("VELDRAN.TMP"), "stale");

    OpenResult fresh = createExclusively("NEW.TMP");
    ASSERT_EQ(fresh.error, 0);
    EXPECT_EQ(closeFile(fresh.handle), 0);
    EXPECT_EQ(kindOf("NEW.TMP"), EntryKind::PlainFile);
}

// A new file `name` through the seam, still open, holding `bytes`.
FileHandle createdHolding(const std::string& name, const std::string& bytes) {
    OpenResult created = createExclusively(name);
    EXPECT_EQ(created.error, 0) << name;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    EXPECT_EQ(writeBlock(created.handle, data, static_cast<int>(bytes.size())).error, 0);
    EXPECT_EQ(flushToDisk(created.handle), 0);
    return created.handle;
}

TEST_F(PlatformTest, ReplaceTakesTheNewFileWhole) {
    writeThrough("VELDRAN.INP", "old lines\r\n");
    EXPECT_EQ(replaceFile(createdHolding("VELDRAN.TMP", "new lines\r\n"), "VELDRAN.TMP", "VELDRAN.INP"), 0);
    EXPECT_EQ(flushDirectory(), 0);
    EXPECT_EQ(readThrough("VELDRAN.INP"), "new lines\r\n");
    EXPECT_EQ(kindOf("VELDRAN.TMP"), EntryKind::Missing);

    // No old file: the new one takes the name.
    EXPECT_EQ(replaceFile(createdHolding("NEW.TMP", "first\r\n"), "NEW.TMP", "NEW.INP"), 0);
    EXPECT_EQ(readThrough("NEW.INP"), "first\r\n");

    // A replace without a new file leaves the old one alone.
    EXPECT_NE(replaceFile(createdHolding("OTHER.TMP", "x"), "VELDRAN.TMP", "VELDRAN.INP"), 0);
    EXPECT_EQ(readThrough("VELDRAN.INP"), "new lines\r\n");
}

// What the open file was renamed over is checked to be that file: another
// writer in the directory may have put a file of its own under the new name.
TEST_F(PlatformTest, ReplaceFindsASwappedFile) {
    writeThrough("VELDRAN.INP", "old lines\r\n");
    FileHandle ours = createdHolding("VELDRAN.TMP", "our lines\r\n");
    fs::rename("VELDRAN.TMP", "MOVED.TMP");
    writeThrough("VELDRAN.TMP", "foreign lines\r\n");
    EXPECT_EQ(replaceFile(ours, "VELDRAN.TMP", "VELDRAN.INP"), ErrorNotSameFile);
    EXPECT_EQ(readThrough("VELDRAN.INP"), "foreign lines\r\n");
    EXPECT_EQ(readThrough("MOVED.TMP"), "our lines\r\n");
}

TEST_F(PlatformTest, RemovingTakesFilesButNoDirectory) {
    writeThrough("VELDRAN.II1", "lines");
    fs::create_directory("VELDRAN.II2");
    EXPECT_EQ(removeFile("VELDRAN.II1"), 0);
    EXPECT_EQ(kindOf("VELDRAN.II1"), EntryKind::Missing);
    EXPECT_EQ(removeFile("VELDRAN.II1"), ErrorNoSuchFile);
    EXPECT_NE(removeFile("VELDRAN.II2"), 0);
    EXPECT_EQ(kindOf("VELDRAN.II2"), EntryKind::Directory);
}

TEST_F(PlatformTest, KindsOfEntries) {
    writeThrough("PLAIN", "x");
    writeThrough("SHARED", "x");
    fs::create_hard_link("SHARED", "SECOND_NAME");
    fs::create_directory("DIRECTORY");
    const struct {
        const char* name;
        EntryKind kind;
    } cases[] = {
        {"PLAIN", EntryKind::PlainFile},
        {"SHARED", EntryKind::SharedFile},
        {"DIRECTORY", EntryKind::Directory},
        {"MISSING", EntryKind::Missing},
        {"", EntryKind::Missing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kindOf(c.name), c.kind);
    }
}

TEST_F(PlatformTest, WritableFilesAndCopiedPermissions) {
    writeThrough("WRITABLE", "x");
    writeThrough("READONLY", "x");
    fs::permissions("READONLY", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_TRUE(mayWriteTo("WRITABLE"));
    EXPECT_FALSE(mayWriteTo("MISSING"));
    bool writesAnyFile = false;
#ifndef _WIN32
    writesAnyFile = geteuid() == 0;  // root, whatever the file's mode
#endif
    if (!writesAnyFile) {
        EXPECT_FALSE(mayWriteTo("READONLY"));
        EXPECT_NE(createForWriting("READONLY").error, 0);
        EXPECT_EQ(readThrough("READONLY"), "x");
    }

    // The read-only state goes over to the new file, and back.
    OpenResult copy = createForWriting("COPY");
    ASSERT_EQ(copy.error, 0);
    EXPECT_EQ(copyPermissions("READONLY", copy.handle), 0);
    EXPECT_EQ(closeFile(copy.handle), 0);
    EXPECT_EQ(fs::status("COPY").permissions() & fs::perms::owner_write, fs::perms::none);

    fs::permissions("COPY", fs::perms::owner_write, fs::perm_options::add);
    OpenResult again = createForWriting("COPY");
    ASSERT_EQ(again.error, 0);
    fs::permissions("COPY", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(copyPermissions("WRITABLE", again.handle), 0);
    EXPECT_EQ(closeFile(again.handle), 0);
    EXPECT_NE(fs::status("COPY").permissions() & fs::perms::owner_write, fs::perms::none);

    EXPECT_NE(copyPermissions("MISSING", standardOutput()), 0);
}

TEST_F(PlatformTest, ListingNamesEveryEntryWithKindAndTime) {
    writeThrough("OLDER", "x");
    writeThrough("NEWER", "x");
    fs::create_directory("LISTS");
    writeThrough("LISTS/NODELIST.123", "x");
    // Only the difference counts: each system has its own epoch.
    const auto base = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time("OLDER", base);
    fs::last_write_time("NEWER", base + std::chrono::seconds(90));

    const DirectoryListing listing = listDirectory(".");
    EXPECT_EQ(listing.error, 0);
    const std::vector<DirectoryEntry>& entries = listing.entries;
    std::vector<std::string> names;
    for (const DirectoryEntry& entry : entries) names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "LISTS", "NEWER", "OLDER"}));

    const DirectoryEntry* older = entryNamed(entries, "OLDER");
    const DirectoryEntry* newer = entryNamed(entries, "NEWER");
    const DirectoryEntry* lists = entryNamed(entries, "LISTS");
    ASSERT_TRUE(older != nullptr && newer != nullptr && lists != nullptr);
    EXPECT_TRUE(older->timeKnown && newer->timeKnown);
    EXPECT_EQ(newer->modified - older->modified, std::int64_t{90} * 1000000000);
    EXPECT_FALSE(older->isDirectory);
    EXPECT_TRUE(lists->isDirectory);

    // A directory part with or without its separator.
    for (const std::string directory : {"LISTS", "LISTS/"}) {
        SCOPED_TRACE(directory);
        const DirectoryListing inside = listDirectory(directory);
        EXPECT_EQ(inside.error, 0);
        EXPECT_NE(entryNamed(inside.entries, "NODELIST.123"), nullptr);
        EXPECT_EQ(inside.entries.size(), 3u);
    }
    // A name that leads to no directory holds nothing; that is no read failure.
    for (const std::string directory : {"NOSUCH", "NOSUCH/", "OLDER/", "OLDER"}) {
        SCOPED_TRACE(directory);
        const DirectoryListing none = listDirectory(directory);
        EXPECT_EQ(none.error, ErrorNoSuchFile);
        EXPECT_TRUE(none.entries.empty());
    }
}

// A link is listed with the time of what it leads to; a dangling one has none.
TEST_F(PlatformTest, ListingGivesALinkItsTargetsTime) {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links need a privilege on Windows";
#else
    writeThrough("TARGET", "x");
    const auto base = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time("TARGET", base);
    fs::create_symlink("TARGET", "LINK");
    fs::create_symlink("NOWHERE", "DANGLING");
    const DirectoryListing listing = listDirectory(".");
    ASSERT_EQ(listing.error, 0);
    const DirectoryEntry* target = entryNamed(listing.entries, "TARGET");
    const DirectoryEntry* link = entryNamed(listing.entries, "LINK");
    const DirectoryEntry* dangling = entryNamed(listing.entries, "DANGLING");
    ASSERT_TRUE(target != nullptr && link != nullptr && dangling != nullptr);
    EXPECT_TRUE(link->timeKnown);
    EXPECT_EQ(link->modified, target->modified);
    EXPECT_FALSE(dangling->timeKnown);
#endif
}

TEST_F(PlatformTest, NamesAreUtf8OnEverySystem) {
    const std::string name = "Gr\xc3\xbcnhagen.123";
    writeThrough(name, "x");
    EXPECT_TRUE(fs::exists(fs::path(u8"Gr\u00fcnhagen.123")));
    EXPECT_NE(entryNamed(listDirectory(".").entries, name), nullptr);
    EXPECT_EQ(readThrough(name), "x");
}

// The run's own files and its lock are never reached through a link, which
// could lead out of the directory.
TEST_F(PlatformTest, OwnFilesAndTheLockAreNeverOpenedThroughALink) {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links need a privilege on Windows";
#else
    writeThrough("TARGET", "x");
    fs::create_symlink("TARGET", "LINK");
    fs::create_symlink("NOWHERE", "DANGLING");
    OpenResult own = openOwnForReading("TARGET");
    ASSERT_EQ(own.error, 0);
    EXPECT_EQ(closeFile(own.handle), 0);
    EXPECT_NE(openOwnForReading("LINK").error, 0);
    EXPECT_NE(openOwnForReading("DANGLING").error, 0);
    EXPECT_EQ(lockForRun("LINK"), LockResult::Failed);
    EXPECT_EQ(lockForRun("DANGLING"), LockResult::Failed);
    EXPECT_FALSE(fs::exists("NOWHERE"));
#endif
}

TEST_F(PlatformTest, SecondLockOnTheSameFileIsHeldElsewhere) {
    EXPECT_EQ(lockForRun("VELDRAN.LCK"), LockResult::Taken);
    EXPECT_EQ(kindOf("VELDRAN.LCK"), EntryKind::PlainFile);
    // A second open of the file is another holder, as another run would be.
    EXPECT_EQ(lockForRun("VELDRAN.LCK"), LockResult::HeldElsewhere);
    EXPECT_EQ(lockForRun("NOSUCH/VELDRAN.LCK"), LockResult::Failed);
}

}  // namespace
}  // namespace nl2veldran
