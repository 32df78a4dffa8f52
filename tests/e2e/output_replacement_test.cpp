// How VELDRAN.INP is replaced: a plain file whole or not at all, through
// VELDRAN.TMP, whatever happens in the merge (a kill, a full disk, something
// in the way of VELDRAN.TMP); a link, or a file with other names, in place.
#include <errno.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/console_texts.h"
#include "support/listing.h"
#include "support/process_watch.h"
#include "support/run_binary.h"
#include "support/one_net_lists.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;


// Lists of `nets` nets from 2401 on, each of a host and `nodesPerNet` nodes,
// and one point of node 1 in every net; what a run makes of them.
struct GeneratedLists {
    std::string nodelist;
    std::string pointlist;
    std::string nodeLines;   // VELDRAN.II1
    std::string pointLines;  // VELDRAN.II2
    std::string merged;      // VELDRAN.INP
    std::string console;     // up to the merge's opening message
};

GeneratedLists generatedLists(int nets, int nodesPerNet) {
    GeneratedLists lists;
    lists.nodelist = crlfLines({"Zone,2,Europe,Somewhere,Sysop,49-1-1,9600,CM",
                                "Region,24,Germany,Somewhere,Sysop,49-2-2,9600,CM"});
    std::string netLines;
    std::string netNumbers;
    for (int net = 2401; net < 2401 + nets; ++net) {
        const std::string n = std::to_string(net);
        lists.nodelist += "Host," + n + ",Net_" + n + ",Musterstadt,Sysop,49-40-5551234,9600,CM\r\n";
        const std::string host = "49-40#MUSTERSTADT (2:" + n + "/0)H\r\n";
        const std::string point = "49-6151#TOWN A (2:" + n + "/1.1)P\r\n";
        lists.nodeLines += host;
        lists.merged += host;
        for (int node = 1; node <= nodesPerNet; ++node) {
            const std::string k = std::to_string(node);
            lists.nodelist += "," + k + ",Box,Musterstadt,Sysop,49-40-5551234,9600,CM\r\n";
            const std::string line = "49-40#MUSTERSTADT (2:" + n + "/" + k + ")\r\n";
            lists.nodeLines += line;
            lists.merged += line;
            if (node == 1) lists.merged += point;
        }
        lists.pointlist += "H1,abc," + n + "/1,def\r\n,1,P,Town A,Person,49-6151-111,300,XA\r\n";
        lists.pointLines += point;
        netLines += "Net 2:" + n + "  Net_" + n + "\r\n";
        netNumbers += n + " ";
    }
    lists.nodelist += "Region,25,Elsewhere,Somewhere,Sysop,49-3-3,9600,CM\r\n";
    lists.console = NodePhaseHeader + netLines + NodePhaseEnd + pointPhaseHeader("points24.123") +
                    pointPhaseNets(netNumbers) + MergeHeader;
    return lists;
}


// The names in `dir`, for listings too large to show byte by byte.
std::vector<std::string> namesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Compares a file that may be megabytes long without printing all of it.
void expectBytes(const std::string& path, const std::string& expected) {
    const std::optional<std::string> bytes = readFile(path);
    ASSERT_TRUE(bytes.has_value()) << path << " cannot be read";
    EXPECT_EQ(bytes->size(), expected.size()) << path;
    EXPECT_TRUE(*bytes == expected) << path << " differs; its first bytes: " << visible(bytes->substr(0, 200));
}

off_t sizeOf(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

TEST(OutputReplacement, RunKilledInTheMergeLeavesTheOldFileAndNeitherItsLockNorItsTemporaryFileHinderTheNext) {
    if (underWine()) GTEST_SKIP() << "POSIX only: SIGSTOP holds the run in its merge";
    TempDir dir;
    const GeneratedLists lists = generatedLists(99, 3000);
    writeFile(dir / "NODELIST.123", lists.nodelist);
    writeFile(dir / "POINTS24.123", lists.pointlist);
    writeFile(dir / "VELDRAN.INP", OldOutput);

    RunningConverter running = startConverterIn(dir.path());
    // The merge writes VELDRAN.TMP in blocks: once one is there, the run is
    // stopped in the middle of it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool stopped = false;
    while (std::chrono::steady_clock::now() < deadline && processState(running.pid) != 'Z') {
        if (sizeOf(dir / "VELDRAN.TMP") > 0) {
            kill(running.pid, SIGSTOP);
            stopped = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    if (!stopped) {
        kill(running.pid, SIGKILL);
        finishConverter(running);
        FAIL() << "VELDRAN.TMP never held data while the converter ran";
    }
    EXPECT_TRUE(waitUntil([&] { return processState(running.pid) == 'T'; }));
    const off_t held = sizeOf(dir / "VELDRAN.TMP");
    RecordProperty("TemporaryBytesWhenStopped", std::to_string(held));
    RecordProperty("NewFileBytes", std::to_string(lists.merged.size()));
    EXPECT_GT(held, 0);
    EXPECT_LT(held, static_cast<off_t>(lists.merged.size())) << "the merge was complete before it was stopped";
    EXPECT_EQ(readFile(dir / "VELDRAN.INP").value_or("<missing>"), OldOutput);

    kill(running.pid, SIGKILL);
    RunResult killed = finishConverter(running);
    EXPECT_EQ(killed.exitCode, -1);
    EXPECT_EQ(readFile(dir / "VELDRAN.INP").value_or("<missing>"), OldOutput);
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"NODELIST.123", "POINTS24.123", "VELDRAN.II1",
                                                             "VELDRAN.II2", "VELDRAN.INP", "VELDRAN.LCK",
                                                             "VELDRAN.TMP"}));

    RunResult next = runConverterIn(dir.path());
    EXPECT_EQ(next.exitCode, 0);
    const std::size_t tail = next.output.size() > 300 ? next.output.size() - 300 : 0;
    EXPECT_TRUE(next.output == lists.console + RunCompleted) << "the console ends: " << visible(next.output.substr(tail));
    expectBytes(dir / "VELDRAN.INP", lists.merged);
    EXPECT_EQ(namesIn(dir.path()),
              (std::vector<std::string>{"NODELIST.123", "POINTS24.123", "VELDRAN.INP", "VELDRAN.LCK"}));
}

// A tmpfs of its own, unmounted at the end of the test.
class SmallDisk {
public:
    SmallDisk(const std::string& path, const std::string& size) : path_(path) {
        fs::create_directory(path);
        if (mount("tmpfs", path.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0) {
            mounted_ = true;
        } else {
            refusal_ = std::strerror(errno);
        }
    }
    ~SmallDisk() {
        if (mounted_) umount2(path_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& refusal() const { return refusal_; }

private:
    std::string path_;
    bool mounted_ = false;
    std::string refusal_;
};

TEST(OutputReplacement, DiskFillingInTheMergeKeepsTheOldFileAndTheWorkingFiles) {
    if (underWine()) GTEST_SKIP() << "POSIX only: the full disk is a tmpfs, the lists symbolic links to it";
    TempDir dir;
    // The lists lie elsewhere, so the disk holds the working files, with room
    // for VELDRAN.II1 (about 690 KB) but not for it and the new lines besides.
    const GeneratedLists lists = generatedLists(44, 500);
    writeFile(dir / "NODELIST.123", lists.nodelist);
    writeFile(dir / "POINTS24.123", lists.pointlist);
    SmallDisk disk(dir / "disk", "1m");
    if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs was refused (" << disk.refusal() << "); not tested";
    const std::string run = dir / "disk";
    ASSERT_EQ(symlink((dir / "NODELIST.123").c_str(), (run + "/NODELIST.123").c_str()), 0);
    ASSERT_EQ(symlink((dir / "POINTS24.123").c_str(), (run + "/POINTS24.123").c_str()), 0);
    writeFile(run + "/VELDRAN.INP", OldOutput);

    RunResult result = runConverterIn(run);

    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(visible(result.output), visible(lists.console + "Schreibfehler:VELDRAN.INP\r\n"));
    EXPECT_EQ(readFile(run + "/VELDRAN.INP").value_or("<missing>"), OldOutput);
    expectBytes(run + "/VELDRAN.II1", lists.nodeLines);
    expectBytes(run + "/VELDRAN.II2", lists.pointLines);
    EXPECT_EQ(namesIn(run), (std::vector<std::string>{"NODELIST.123", "POINTS24.123", "VELDRAN.II1", "VELDRAN.II2",
                                                      "VELDRAN.INP", "VELDRAN.LCK"}));
}

// --- small runs, shown byte by byte ---

const std::string UpToMerge = NodePhaseHeader + "Net 2:2401  Net_Alpha\r\n" + NodePhaseEnd +
                               pointPhaseHeader("points24.123") + pointPhaseNets("2401 ") + MergeHeader;

void writeLists(const TempDir& dir) {
    writeFile(dir / "NODELIST.123", OneNetNodelist);
    writeFile(dir / "POINTS24.123", OneNetPointlist);
}

Listing withLists(Listing files) {
    files["NODELIST.123"] = "= " + OneNetNodelist;
    files["POINTS24.123"] = "= " + OneNetPointlist;
    files["VELDRAN.LCK"] = "= ";
    return files;
}

struct SharedOutputCase {
    const char* what;
    void (*share)(const std::string& output, const std::string& other);  // makes VELDRAN.INP another name of `other`
    std::string shownAs;  // VELDRAN.INP in the listing
    bool posixOnly;       // made with a symbolic link, which wine does not show as one
};

// Replacing these would cut the tie to the other name: they are written in place.
TEST(OutputReplacement, OutputWithAnotherNameIsWrittenInPlace) {
    const SharedOutputCase cases[] = {
        {"a symbolic link to a file elsewhere",
         [](const std::string& output, const std::string& other) { ASSERT_EQ(symlink(other.c_str(), output.c_str()), 0); },
         "-> ", true},
        {"a second hard link of a file elsewhere",
         [](const std::string& output, const std::string& other) { ASSERT_EQ(link(other.c_str(), output.c_str()), 0); },
         "= " + OneNetOutput, false},
    };
    for (const SharedOutputCase& c : cases) {
        if (c.posixOnly && underWine()) {
            std::cout << "not under wine: " << c.what << "\n";
            continue;
        }
        SCOPED_TRACE(c.what);
        TempDir dir;
        TempDir elsewhere;
        writeLists(dir);
        writeFile(elsewhere / "map.inp", OldOutput);
        c.share(dir / "VELDRAN.INP", elsewhere / "map.inp");

        RunResult run = runConverterIn(dir.path());

        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(visible(run.output), visible(UpToMerge + RunCompleted));
        const std::string shownAs = c.shownAs == "-> " ? "-> " + (elsewhere / "map.inp") : c.shownAs;
        EXPECT_EQ(shown(listingOf(dir)), shown(withLists({{"VELDRAN.INP", shownAs}})));
        EXPECT_EQ(visible(readFile(elsewhere / "map.inp").value_or("<missing>")), visible(OneNetOutput));
    }
}

struct InTheWayCase {
    const char* what;
    void (*arrange)(const TempDir& dir, const TempDir& elsewhere);
    int exitCode;
    std::string console;
    Listing files;  // besides the lists and the lock
    bool posixOnly = false;  // made with a symbolic link, which wine does not show as one
};

TEST(OutputReplacement, WhatStandsUnderVeldranTmpIsRemovedUnlessItIsADirectory) {
    const InTheWayCase cases[] = {
        {"a file left by a killed run",
         [](const TempDir& dir, const TempDir&) { writeFile(dir / "VELDRAN.TMP", "49-40#HALF (2:24"); }, 0,
         UpToMerge + RunCompleted, {{"VELDRAN.INP", "= " + OneNetOutput}}},
        // The link goes, the file it points to stays as it was.
        {"a symbolic link to another file",
         [](const TempDir& dir, const TempDir& elsewhere) {
             writeFile(elsewhere / "victim", "not ours\r\n");
             ASSERT_EQ(symlink((elsewhere / "victim").c_str(), (dir / "VELDRAN.TMP").c_str()), 0);
         },
         0, UpToMerge + RunCompleted, {{"VELDRAN.INP", "= " + OneNetOutput}}, true},
        {"a dangling symbolic link",
         [](const TempDir& dir, const TempDir& elsewhere) {
             ASSERT_EQ(symlink((elsewhere / "nothing").c_str(), (dir / "VELDRAN.TMP").c_str()), 0);
         },
         0, UpToMerge + RunCompleted, {{"VELDRAN.INP", "= " + OneNetOutput}}, true},
        {"a directory",
         [](const TempDir& dir, const TempDir&) { ASSERT_EQ(mkdir((dir / "VELDRAN.TMP").c_str(), 0755), 0); }, 2,
         UpToMerge + "Schreibfehler:VELDRAN.INP\r\n",
         {{"VELDRAN.INP", "= " + OldOutput},
          {"VELDRAN.TMP", "<dir>"},
          {"VELDRAN.II1", "= " + OneNetNodeLines},
          {"VELDRAN.II2", "= " + OneNetPointLines}}},
    };
    for (const InTheWayCase& c : cases) {
        if (c.posixOnly && underWine()) {
            std::cout << "not under wine: " << c.what << "\n";
            continue;
        }
        SCOPED_TRACE(c.what);
        TempDir dir;
        TempDir elsewhere;
        writeLists(dir);
        writeFile(dir / "VELDRAN.INP", OldOutput);
        writeFile(elsewhere / "untouched", "x");
        c.arrange(dir, elsewhere);
        const Listing elsewhereBefore = listingOf(elsewhere);

        RunResult run = runConverterIn(dir.path());

        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(visible(run.output), visible(c.console));
        EXPECT_EQ(shown(listingOf(dir)), shown(withLists(c.files)));
        EXPECT_EQ(shown(listingOf(elsewhere)), shown(elsewhereBefore));
    }
}

TEST(OutputReplacement, NewFileKeepsThePermissionsOwnerAndGroupOfTheOldOne) {
    if (underWine()) GTEST_SKIP() << "POSIX only: permission bits, owner and group";
    TempDir dir;
    writeLists(dir);
    writeFile(dir / "VELDRAN.INP", OldOutput);
    ASSERT_EQ(chmod((dir / "VELDRAN.INP").c_str(), 0604), 0);
    // Only root may give a file to someone else; anyone else keeps their own.
    const bool root = geteuid() == 0;
    const uid_t owner = root ? 4321 : geteuid();
    const gid_t group = root ? 4322 : getegid();
    ASSERT_EQ(chown((dir / "VELDRAN.INP").c_str(), owner, group), 0);

    RunResult run = runConverterIn(dir.path());

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(readFile(dir / "VELDRAN.INP").value_or("<missing>"), OneNetOutput);
    struct stat info;
    ASSERT_EQ(stat((dir / "VELDRAN.INP").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0604u);
    EXPECT_EQ(info.st_uid, owner);
    EXPECT_EQ(info.st_gid, group);
}

// Root may write every file, so the run is made as an ordinary user then.
TEST(OutputReplacement, OutputTheUserMayNotWriteIsNotReplaced) {
    TempDir dir;
    writeLists(dir);
    writeFile(dir / "VELDRAN.INP", OldOutput);
    ASSERT_EQ(chmod((dir / "VELDRAN.INP").c_str(), 0444), 0);
    // Anyone may create files here, so only the file's own bits stand in the way.
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    // Under wine the read-only attribute that the bits make stops root too.
    RunningConverter running = geteuid() == 0 && !underWine() ? startConverterAs(65534, 65534, dir.path())
                                                              : startConverterIn(dir.path());
    RunResult run = finishWithin(running);

    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(visible(run.output), visible(UpToMerge + "Schreibfehler:VELDRAN.INP\r\n"));
    EXPECT_EQ(shown(listingOf(dir)),
              shown(withLists({{"VELDRAN.INP", "= " + OldOutput},
                               {"VELDRAN.II1", "= " + OneNetNodeLines},
                               {"VELDRAN.II2", "= " + OneNetPointLines}})));
}

ino_t inodeOf(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// In a sticky directory only a file's owner may replace it; a user who may
// write it still may write it in place.
TEST(OutputReplacement, OutputOfAnotherOwnerInAStickyDirectoryIsWrittenInPlace) {
    if (underWine() || geteuid() != 0) GTEST_SKIP() << "needs root on POSIX: two users and a sticky directory";
    TempDir dir;
    writeLists(dir);
    ASSERT_EQ(chmod(dir.path().c_str(), 01777), 0);
    writeFile(dir / "VELDRAN.INP", OldOutput);
    ASSERT_EQ(chown((dir / "VELDRAN.INP").c_str(), 4321, 4321), 0);
    ASSERT_EQ(chmod((dir / "VELDRAN.INP").c_str(), 0666), 0);
    const ino_t before = inodeOf(dir / "VELDRAN.INP");

    RunningConverter running = startConverterAs(65534, 65534, dir.path());
    RunResult run = finishWithin(running);

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(visible(run.output), visible(UpToMerge + RunCompleted));
    EXPECT_EQ(shown(listingOf(dir)), shown(withLists({{"VELDRAN.INP", "= " + OneNetOutput}})));
    struct stat info;
    ASSERT_EQ(stat((dir / "VELDRAN.INP").c_str(), &info), 0);
    EXPECT_EQ(info.st_ino, before) << "replaced, not written in place";
    EXPECT_EQ(info.st_uid, 4321u);
    EXPECT_EQ(info.st_mode & 07777, 0666u);
}

// Every extended attribute of `path` with its value, in name order; a
// missing file has "<none>".
std::map<std::string, std::string> attributesOf(const std::string& path) {
    std::map<std::string, std::string> attributes;
    char names[4096];
    ssize_t size = llistxattr(path.c_str(), names, sizeof names);
    if (size < 0) return {{"<none>", std::strerror(errno)}};
    for (ssize_t start = 0; start < size;) {
        const std::string name(names + start);
        char value[4096];
        ssize_t length = lgetxattr(path.c_str(), name.c_str(), value, sizeof value);
        attributes[name] = length < 0 ? "<unreadable>" : std::string(value, static_cast<std::size_t>(length));
        start += static_cast<ssize_t>(name.size()) + 1;
    }
    return attributes;
}

std::string shownAttributes(const std::map<std::string, std::string>& attributes) {
    std::string shown;
    for (const auto& [name, value] : attributes) shown += name + "=" + visible(value) + "\n";
    return shown;
}

// An access list in the system's form: version 2, then (tag, permissions, id)
// entries.
struct AclEntry {
    std::uint16_t tag;
    std::uint16_t permissions;
    std::uint32_t id;
};
std::string aclOf(std::initializer_list<AclEntry> entries) {
    std::string bytes;
    const auto put = [&](const void* data, std::size_t size) { bytes.append(static_cast<const char*>(data), size); };
    const std::uint32_t version = 2;
    put(&version, sizeof version);
    for (const AclEntry& entry : entries) {
        put(&entry.tag, sizeof entry.tag);
        put(&entry.permissions, sizeof entry.permissions);
        put(&entry.id, sizeof entry.id);
    }
    return bytes;
}
constexpr std::uint16_t AclUserObject = 0x01, AclUser = 0x02, AclGroupObject = 0x04, AclMask = 0x10, AclOther = 0x20;
constexpr std::uint32_t AclNoId = 0xffffffff;

void setAttribute(const std::string& path, const std::string& name, const std::string& value) {
    ASSERT_EQ(lsetxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0), 0)
        << name << ": " << std::strerror(errno);
}

struct AttributeCase {
    const char* what;
    std::map<std::string, std::string> old;        // the old VELDRAN.INP's attributes
    std::map<std::string, std::string> directory;  // the directory's
};

// The map program may read VELDRAN.INP through an access list: the new file
// has the old one's attributes, no fewer and no more.
TEST(OutputReplacement, NewFileHasExactlyTheExtendedAttributesOfTheOldOne) {
    if (underWine()) GTEST_SKIP() << "POSIX only: extended attributes";
    // The map program's user may read; the group class is held to reading.
    const std::string mapReader = aclOf({{AclUserObject, 6, AclNoId},
                                         {AclUser, 4, 65534},
                                         {AclGroupObject, 4, AclNoId},
                                         {AclMask, 4, AclNoId},
                                         {AclOther, 0, AclNoId}});
    // A default list that a new file in the directory inherits: user 4321 may read.
    const std::string inherited = aclOf({{AclUserObject, 7, AclNoId},
                                         {AclUser, 4, 4321},
                                         {AclGroupObject, 5, AclNoId},
                                         {AclMask, 5, AclNoId},
                                         {AclOther, 5, AclNoId}});
    const AttributeCase cases[] = {
        {"an access list and a user attribute",
         {{"system.posix_acl_access", mapReader}, {"user.origin", "weekly job"}},
         {}},
        {"none, in a directory whose new files inherit an access list", {}, {{"system.posix_acl_default", inherited}}},
    };
    for (const AttributeCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeLists(dir);
        writeFile(dir / "VELDRAN.INP", OldOutput);
        ASSERT_EQ(chmod((dir / "VELDRAN.INP").c_str(), 0640), 0);
        for (const auto& [name, value] : c.old) setAttribute(dir / "VELDRAN.INP", name, value);
        for (const auto& [name, value] : c.directory) setAttribute(dir.path(), name, value);
        const std::map<std::string, std::string> before = attributesOf(dir / "VELDRAN.INP");
        ASSERT_EQ(before.size(), c.old.size());
        const ino_t inode = inodeOf(dir / "VELDRAN.INP");

        RunResult run = runConverterIn(dir.path());

        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(readFile(dir / "VELDRAN.INP").value_or("<missing>"), OneNetOutput);
        EXPECT_NE(inodeOf(dir / "VELDRAN.INP"), inode) << "written in place, not replaced";
        EXPECT_EQ(shownAttributes(attributesOf(dir / "VELDRAN.INP")), shownAttributes(before));
        struct stat info;
        ASSERT_EQ(stat((dir / "VELDRAN.INP").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0640u);
    }
}

// An ordinary user may read a file's security attributes but not set them on
// a new file: the old file is written in place, and keeps them.
TEST(OutputReplacement, OutputWithAttributesTheUserCannotSetIsWrittenInPlace) {
    if (underWine() || geteuid() != 0) GTEST_SKIP() << "needs root on POSIX: another user and a security attribute";
    TempDir dir;
    writeLists(dir);
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    writeFile(dir / "VELDRAN.INP", OldOutput);
    ASSERT_EQ(chown((dir / "VELDRAN.INP").c_str(), 65534, 65534), 0);
    setAttribute(dir / "VELDRAN.INP", "security.nl2veldran", "label");
    const ino_t inode = inodeOf(dir / "VELDRAN.INP");

    RunningConverter running = startConverterAs(65534, 65534, dir.path());
    RunResult run = finishWithin(running);

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(visible(run.output), visible(UpToMerge + RunCompleted));
    EXPECT_EQ(shown(listingOf(dir)), shown(withLists({{"VELDRAN.INP", "= " + OneNetOutput}})));
    EXPECT_EQ(inodeOf(dir / "VELDRAN.INP"), inode) << "replaced, not written in place";
    EXPECT_EQ(shownAttributes(attributesOf(dir / "VELDRAN.INP")),
              shownAttributes({{"security.nl2veldran", "label"}}));
}

}  // namespace
