#include "platform/in_memory.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace nl2veldran {

namespace {

// What a name refers to. Open handles hold the node, not the name, so a file
// removed or replaced while open keeps its bytes for them, as on a disk.
struct Node {
    std::string bytes;
    std::int64_t modified = 0;
};

struct Entry {
    EntryKind kind = EntryKind::PlainFile;  // PlainFile or Directory
    std::shared_ptr<Node> node;
};

struct OpenFile {
    std::shared_ptr<Node> node;  // null once closed, and for the standard streams
    std::size_t position = 0;
    bool writing = false;
};

// The handles of the standard streams; files get the indices after them.
constexpr FileHandle InputHandle = 0;
constexpr FileHandle OutputHandle = 1;

std::map<std::string, Entry, std::less<>> entries;
// Indexed by handle; an entry stays in place after its close, so a handle is never reused.
std::vector<OpenFile> openFiles;
std::string capturedOutput;
std::size_t writesLeft = std::numeric_limits<std::size_t>::max();
std::size_t writtenSoFar = 0;  // by writes to files, since the reset
std::set<std::string, std::less<>> locksHeld;
// Advances at every change, so a file changed later is newer.
std::int64_t clockTicks = 0;
// Run once by the next replaceFile, then dropped.
std::function<void()> hookBeforeReplace;
std::function<void()> hookAfterReplace;

// Set by failDirectoryReads: every listing yields that many entries, then fails.
struct ListingFault {
    std::size_t entriesRead;
    int error;
};
std::optional<ListingFault> listingFault;

std::int64_t tick() { return ++clockTicks; }

Entry* entryOf(std::string_view name) {
    auto found = entries.find(name);
    return found == entries.end() ? nullptr : &found->second;
}

// The open file of `handle`, or null when there is none.
OpenFile* fileOf(FileHandle handle) {
    if (handle < 0 || handle >= static_cast<FileHandle>(openFiles.size())) return nullptr;
    OpenFile& file = openFiles[static_cast<std::size_t>(handle)];
    return file.node == nullptr ? nullptr : &file;
}

OpenResult openNode(std::shared_ptr<Node> node, bool writing) {
    openFiles.push_back(OpenFile{std::move(node), 0, writing});
    return OpenResult{static_cast<FileHandle>(openFiles.size() - 1), 0};
}

void putDirectory(const char* name) { entries[name] = Entry{EntryKind::Directory, std::make_shared<Node>()}; }

}  // namespace

namespace memory {

void reset() {
    entries.clear();
    openFiles.assign(2, OpenFile{});
    capturedOutput.clear();
    writesLeft = std::numeric_limits<std::size_t>::max();
    writtenSoFar = 0;
    locksHeld.clear();
    clockTicks = 0;
    hookBeforeReplace = nullptr;
    hookAfterReplace = nullptr;
    interruptFlag.store(false);
    listingFault.reset();
    putDirectory(".");
    putDirectory("..");
}

void putFile(std::string_view name, std::string_view bytes) {
    auto node = std::make_shared<Node>();
    node->bytes = std::string(bytes);
    node->modified = tick();
    entries[std::string(name)] = Entry{EntryKind::PlainFile, std::move(node)};
}

std::optional<std::string> fileBytes(std::string_view name) {
    const Entry* entry = entryOf(name);
    if (entry == nullptr || entry->kind != EntryKind::PlainFile) return std::nullopt;
    return entry->node->bytes;
}

std::vector<std::string> fileNames() {
    std::vector<std::string> names;
    for (const auto& [name, entry] : entries) {
        if (entry.kind == EntryKind::PlainFile) names.push_back(name);
    }
    return names;
}

const std::string& standardOutputBytes() { return capturedOutput; }

std::size_t bytesWritten() { return writtenSoFar; }

void limitWrites(std::size_t bytes) { writesLeft = bytes; }

void beforeReplace(std::function<void()> hook) { hookBeforeReplace = std::move(hook); }

void afterReplace(std::function<void()> hook) { hookAfterReplace = std::move(hook); }

void pressInterrupt() { interruptFlag.store(true); }
void failDirectoryReads(std::size_t entriesRead, int error) { listingFault = ListingFault{entriesRead, error}; }

}  // namespace memory

OpenResult openForReading(std::string_view name) {
    const Entry* entry = entryOf(name);
    if (entry == nullptr) return OpenResult{NoHandle, ErrorNoSuchFile};
    if (entry->kind == EntryKind::Directory) return OpenResult{NoHandle, ErrorIsDirectory};
    return openNode(entry->node, false);
}

// No links in memory: every file is the run's own.
OpenResult openOwnForReading(std::string_view name) { return openForReading(name); }

OpenResult createForWriting(std::string_view name) {
    Entry* entry = entryOf(name);
    if (entry == nullptr) return createExclusively(name);
    if (entry->kind == EntryKind::Directory) return OpenResult{NoHandle, ErrorIsDirectory};
    entry->node->bytes.clear();
    entry->node->modified = tick();
    return openNode(entry->node, true);
}

OpenResult createExclusively(std::string_view name) {
    if (entryOf(name) != nullptr) return OpenResult{NoHandle, EEXIST};
    auto node = std::make_shared<Node>();
    node->modified = tick();
    entries[std::string(name)] = Entry{EntryKind::PlainFile, node};
    return openNode(std::move(node), true);
}

TransferResult readBlock(FileHandle file, unsigned char* buffer, int size) {
    if (file == InputHandle) return TransferResult{0, 0};
    OpenFile* open = fileOf(file);
    if (open == nullptr || open->writing) return TransferResult{0, EBADF};
    const std::string& bytes = open->node->bytes;
    std::size_t left = open->position < bytes.size() ? bytes.size() - open->position : 0;
    std::size_t count = left < static_cast<std::size_t>(size) ? left : static_cast<std::size_t>(size);
    if (count > 0) std::memcpy(buffer, bytes.data() + open->position, count);
    open->position += count;
    return TransferResult{static_cast<int>(count), 0};
}

TransferResult writeBlock(FileHandle file, const unsigned char* bytes, int count) {
    const char* chars = reinterpret_cast<const char*>(bytes);
    if (file == OutputHandle) {
        capturedOutput.append(chars, static_cast<std::size_t>(count));
        return TransferResult{count, 0};
    }
    OpenFile* open = fileOf(file);
    if (open == nullptr || !open->writing) return TransferResult{0, EBADF};
    std::size_t wanted = static_cast<std::size_t>(count);
    std::size_t stored = wanted < writesLeft ? wanted : writesLeft;
    writesLeft -= stored;
    writtenSoFar += stored;
    std::string& content = open->node->bytes;
    // Past the end of a file cut by another handle, the gap reads as zero bytes.
    if (open->position > content.size()) content.resize(open->position, '\0');
    content.replace(open->position, stored, chars, stored);
    open->position += stored;
    open->node->modified = tick();
    return TransferResult{static_cast<int>(stored), stored < wanted ? ENOSPC : 0};
}

int closeFile(FileHandle file) {
    if (file == InputHandle || file == OutputHandle) return 0;
    OpenFile* open = fileOf(file);
    if (open == nullptr) return EBADF;
    open->node = nullptr;
    return 0;
}

int flushToDisk(FileHandle file) {
    if (file == InputHandle || file == OutputHandle) return 0;
    return fileOf(file) == nullptr ? EBADF : 0;
}

int removeFile(std::string_view name) {
    auto found = entries.find(name);
    if (found == entries.end()) return ErrorNoSuchFile;
    if (found->second.kind == EntryKind::Directory) return ErrorIsDirectory;
    entries.erase(found);
    return 0;
}

namespace {

// Runs the hook and drops it, so it acts once.
void runOnce(std::function<void()>& hook) {
    std::function<void()> taken = std::move(hook);
    hook = nullptr;
    if (taken) taken();
}

}  // namespace

int replaceFile(FileHandle file, std::string_view from, std::string_view to) {
    runOnce(hookBeforeReplace);
    std::shared_ptr<Node> ours = fileOf(file) == nullptr ? nullptr : fileOf(file)->node;
    closeFile(file);
    Entry* source = entryOf(from);
    if (source == nullptr) return ErrorNoSuchFile;
    if (from == to) return 0;
    Entry* target = entryOf(to);
    if (source->kind == EntryKind::Directory || (target != nullptr && target->kind == EntryKind::Directory)) {
        return ErrorIsDirectory;
    }
    Entry moved = *source;
    entries.erase(entries.find(from));
    entries[std::string(to)] = std::move(moved);
    runOnce(hookAfterReplace);
    const Entry* now = entryOf(to);
    return now != nullptr && now->node == ours ? 0 : ErrorNotSameFile;
}

int flushDirectory() { return 0; }

bool isTerminal(FileHandle) { return false; }

bool endsDirectoryPart(char ch) { return ch == '/'; }

FileHandle standardInput() { return InputHandle; }

FileHandle standardOutput() { return OutputHandle; }

EntryKind kindOf(std::string_view name) {
    const Entry* entry = entryOf(name);
    return entry == nullptr ? EntryKind::Missing : entry->kind;
}

bool mayWriteTo(std::string_view name) { return kindOf(name) == EntryKind::PlainFile; }

bool mayReplace(std::string_view) { return true; }

int copyPermissions(std::string_view name, FileHandle file) {
    if (entryOf(name) == nullptr) return ErrorNoSuchFile;
    return fileOf(file) == nullptr ? EBADF : 0;
}

// Files in memory carry no attributes.
bool copyAttributes(std::string_view name, FileHandle file) { return entryOf(name) != nullptr && fileOf(file) != nullptr; }

DirectoryListing listDirectory(const std::string& directory) {
    DirectoryListing listing;
    // The one directory there is; a name with '/' lies in none.
    if (directory != "." && directory != "./") {
        listing.error = ErrorNoSuchFile;
        return listing;
    }
    for (const auto& [name, entry] : entries) {
        if (listingFault && listing.entries.size() == listingFault->entriesRead) {
            listing.error = listingFault->error;
            break;
        }
        listing.entries.push_back(DirectoryEntry{name, entry.kind == EntryKind::Directory, entry.node->modified, true});
    }
    return listing;
}

LockResult lockForRun(std::string_view name) {
    Entry* entry = entryOf(name);
    if (entry != nullptr && entry->kind == EntryKind::Directory) return LockResult::Failed;
    if (entry == nullptr) {
        OpenResult created = createExclusively(name);
        closeFile(created.handle);
    }
    // The process holds it to its end; asking again is asking as another holder would.
    return locksHeld.insert(std::string(name)).second ? LockResult::Taken : LockResult::HeldElsewhere;
}

void prepareProcess() {}

bool standardOutputWasClosed() { return false; }

// Nothing in memory presses the keyboard interrupt.
std::atomic<bool> interruptFlag{false};

void exitProcess(int exitCode) { throw memory::ProcessExit{exitCode}; }

}  // namespace nl2veldran
