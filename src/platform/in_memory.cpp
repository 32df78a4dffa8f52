#include "platform/in_memory.h"

#include <algorithm>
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
    bool terminal = false;  // written to, it stands for a terminal
    bool readOnly = false;  // the user may not write it
    bool timeUnknown = false;  // its listing says its time cannot be read
};

struct Entry {
    EntryKind kind = EntryKind::PlainFile;  // PlainFile or Directory
    std::shared_ptr<Node> node;
};

struct OpenFile {
    std::shared_ptr<Node> node;  // null once closed, and for the standard streams
    std::size_t position = 0;
    bool writing = false;
    std::string name;  // as opened, for the events
};

// The handles of the standard streams; files get the indices after them.
constexpr FileHandle InputHandle = 0;
constexpr FileHandle OutputHandle = 1;

std::map<std::string, Entry, std::less<>> entries;
// Indexed by handle; an entry stays in place after its close, so a handle is never reused.
std::vector<OpenFile> openFiles;
std::string capturedOutput;
// Set by failStandardOutput: what standard output takes before its writes fail, and their error.
std::size_t outputLeft = std::numeric_limits<std::size_t>::max();
int outputError = 0;
bool outputClosed = false;  // set by closeStandardOutput
bool replaceRefused = false;  // set by refuseReplace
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

// Set by failCall and shortenRead: the number of the call of its kind, counted
// since the reset, that fails or comes up short.
struct CallFault {
    memory::Call kind;
    std::size_t call;
    int error;  // 0: a short read
};
std::vector<CallFault> callFaults;
constexpr std::size_t CallKinds = static_cast<std::size_t>(memory::Call::Lock) + 1;
std::size_t callsMade[CallKinds] = {};
std::vector<std::string> eventLog;

std::size_t& callsOf(memory::Call kind) { return callsMade[static_cast<std::size_t>(kind)]; }

// Counts a call of `kind` and gives the fault set for it: the error it fails
// with, 0 when it goes ahead, -1 when it is a short read. An interrupted call
// presses the interrupt.
int faultOf(memory::Call kind) {
    std::size_t call = ++callsOf(kind);
    for (auto fault = callFaults.begin(); fault != callFaults.end(); ++fault) {
        if (fault->kind != kind || fault->call != call) continue;
        int error = fault->error == 0 ? -1 : fault->error;
        callFaults.erase(fault);
        if (error == ErrorInterrupted) interruptFlag.store(true);
        return error;
    }
    return 0;
}

// Logs `what`, and that it failed when `error` is not 0.
int logged(std::string what, int error) {
    if (error != 0) what += " failed";
    eventLog.push_back(std::move(what));
    return error;
}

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

OpenResult openNode(std::shared_ptr<Node> node, bool writing, std::string_view name) {
    openFiles.push_back(OpenFile{std::move(node), 0, writing, std::string(name)});
    return OpenResult{static_cast<FileHandle>(openFiles.size() - 1), 0};
}

void putDirectoryEntry(std::string_view name) {
    entries[std::string(name)] = Entry{EntryKind::Directory, std::make_shared<Node>()};
}

// Puts a directory for each directory part of `name` that has none.
void putParentsOf(std::string_view name) {
    for (std::size_t slash = name.find('/'); slash != std::string_view::npos; slash = name.find('/', slash + 1)) {
        if (slash > 0 && entryOf(name.substr(0, slash)) == nullptr) putDirectoryEntry(name.substr(0, slash));
    }
}

}  // namespace

namespace memory {

void reset() {
    entries.clear();
    openFiles.assign(2, OpenFile{});
    capturedOutput.clear();
    outputLeft = std::numeric_limits<std::size_t>::max();
    outputError = 0;
    outputClosed = false;
    replaceRefused = false;
    writesLeft = std::numeric_limits<std::size_t>::max();
    writtenSoFar = 0;
    locksHeld.clear();
    clockTicks = 0;
    hookBeforeReplace = nullptr;
    hookAfterReplace = nullptr;
    interruptFlag.store(false);
    listingFault.reset();
    callFaults.clear();
    for (std::size_t& calls : callsMade) calls = 0;
    eventLog.clear();
    putDirectoryEntry(".");
    putDirectoryEntry("..");
}

void putFile(std::string_view name, std::string_view bytes) {
    putParentsOf(name);
    auto node = std::make_shared<Node>();
    node->bytes = std::string(bytes);
    node->modified = tick();
    entries[std::string(name)] = Entry{EntryKind::PlainFile, std::move(node)};
}

void failStandardOutput(std::size_t bytes, int error) {
    outputLeft = bytes;
    outputError = error;
}

void closeStandardOutput() { outputClosed = true; }

void putDirectory(std::string_view name) {
    putParentsOf(name);
    putDirectoryEntry(name);
}

void putTerminal(std::string_view name) {
    putFile(name, "");
    entryOf(name)->node->terminal = true;
}

void setModified(std::string_view name, std::int64_t nanoseconds) {
    Entry* entry = entryOf(name);
    if (entry == nullptr) return;
    entry->node->modified = nanoseconds;
    if (nanoseconds > clockTicks) clockTicks = nanoseconds;
}

void forgetModified(std::string_view name) {
    if (Entry* entry = entryOf(name)) entry->node->timeUnknown = true;
}

void makeReadOnly(std::string_view name) {
    if (Entry* entry = entryOf(name)) entry->node->readOnly = true;
}

void refuseReplace() { replaceRefused = true; }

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

void failCall(Call kind, std::size_t nth, int error) {
    callFaults.push_back(CallFault{kind, callsOf(kind) + nth, error});
}

void shortenRead(std::size_t nth) { callFaults.push_back(CallFault{Call::Read, callsOf(Call::Read) + nth, 0}); }

const std::vector<std::string>& events() { return eventLog; }

}  // namespace memory

namespace {

OpenResult openedOrFailed(std::string_view verb, std::string_view name, OpenResult result) {
    logged(std::string(verb) + " " + std::string(name), result.error);
    return result;
}

OpenResult openExisting(std::string_view name) {
    int fault = faultOf(memory::Call::OpenForReading);
    if (fault != 0) return OpenResult{NoHandle, fault};
    const Entry* entry = entryOf(name);
    if (entry == nullptr) return OpenResult{NoHandle, ErrorNoSuchFile};
    if (entry->kind == EntryKind::Directory) return OpenResult{NoHandle, ErrorIsDirectory};
    return openNode(entry->node, false, name);
}

OpenResult createNew(std::string_view name) {
    if (entryOf(name) != nullptr) return OpenResult{NoHandle, EEXIST};
    auto node = std::make_shared<Node>();
    node->modified = tick();
    entries[std::string(name)] = Entry{EntryKind::PlainFile, node};
    return openNode(std::move(node), true, name);
}

OpenResult createOrEmpty(std::string_view name) {
    Entry* entry = entryOf(name);
    if (entry == nullptr) return createNew(name);
    if (entry->kind == EntryKind::Directory) return OpenResult{NoHandle, ErrorIsDirectory};
    if (entry->node->readOnly) return OpenResult{NoHandle, EACCES};
    entry->node->bytes.clear();
    entry->node->modified = tick();
    return openNode(entry->node, true, name);
}

OpenResult createWith(OpenResult (*create)(std::string_view), std::string_view name) {
    int fault = faultOf(memory::Call::Create);
    return openedOrFailed("create", name, fault != 0 ? OpenResult{NoHandle, fault} : create(name));
}

}  // namespace

OpenResult openForReading(std::string_view name) { return openedOrFailed("open", name, openExisting(name)); }

// No links in memory: every file is the run's own.
OpenResult openOwnForReading(std::string_view name) { return openForReading(name); }

OpenResult createForWriting(std::string_view name) { return createWith(createOrEmpty, name); }

OpenResult createExclusively(std::string_view name) { return createWith(createNew, name); }

TransferResult readBlock(FileHandle file, unsigned char* buffer, int size) {
    if (file == InputHandle) return TransferResult{0, 0};
    OpenFile* open = fileOf(file);
    if (open == nullptr || open->writing) return TransferResult{0, EBADF};
    int fault = faultOf(memory::Call::Read);
    if (fault > 0) return TransferResult{0, logged("read " + open->name, fault)};
    logged("read " + open->name, 0);
    const std::string& bytes = open->node->bytes;
    std::size_t left = open->position < bytes.size() ? bytes.size() - open->position : 0;
    std::size_t count = left < static_cast<std::size_t>(size) ? left : static_cast<std::size_t>(size);
    if (fault < 0 && count > 1) count /= 2;
    if (count > 0) std::memcpy(buffer, bytes.data() + open->position, count);
    open->position += count;
    return TransferResult{static_cast<int>(count), 0};
}

TransferResult writeBlock(FileHandle file, const unsigned char* bytes, int count) {
    const char* chars = reinterpret_cast<const char*>(bytes);
    if (file == OutputHandle) {
        // A stream closed at the start leads nowhere, as the null device the process puts there.
        if (outputClosed) return TransferResult{count, 0};
        std::size_t taken = std::min(static_cast<std::size_t>(count), outputLeft);
        capturedOutput.append(chars, taken);
        outputLeft -= taken;
        return TransferResult{static_cast<int>(taken), taken < static_cast<std::size_t>(count) ? outputError : 0};
    }
    OpenFile* open = fileOf(file);
    if (open == nullptr || !open->writing) return TransferResult{0, EBADF};
    int fault = faultOf(memory::Call::Write);
    std::size_t wanted = static_cast<std::size_t>(count);
    std::size_t room = fault != 0 ? wanted / 2 : wanted;
    std::size_t stored = room < writesLeft ? room : writesLeft;
    writesLeft -= stored;
    writtenSoFar += stored;
    std::string& content = open->node->bytes;
    // Past the end of a file cut by another handle, the gap reads as zero bytes.
    if (open->position > content.size()) content.resize(open->position, '\0');
    content.replace(open->position, stored, chars, stored);
    open->position += stored;
    open->node->modified = tick();
    int error = fault != 0 ? fault : stored < wanted ? ENOSPC : 0;
    return TransferResult{static_cast<int>(stored), logged("write " + open->name, error)};
}

int closeFile(FileHandle file) {
    if (file == InputHandle || file == OutputHandle) return 0;
    OpenFile* open = fileOf(file);
    if (open == nullptr) return EBADF;
    open->node = nullptr;
    return logged("close " + open->name, faultOf(memory::Call::Close));
}

int flushToDisk(FileHandle file) {
    if (file == InputHandle || file == OutputHandle) return 0;
    OpenFile* open = fileOf(file);
    if (open == nullptr) return EBADF;
    return logged("flush " + open->name, faultOf(memory::Call::FlushToDisk));
}

namespace {

int removeEntry(std::string_view name) {
    int fault = faultOf(memory::Call::Remove);
    if (fault != 0) return fault;
    auto found = entries.find(name);
    if (found == entries.end()) return ErrorNoSuchFile;
    if (found->second.kind == EntryKind::Directory) return ErrorIsDirectory;
    entries.erase(found);
    return 0;
}

}  // namespace

int removeFile(std::string_view name) { return logged("remove " + std::string(name), removeEntry(name)); }

namespace {

// Runs the hook and drops it, so it acts once.
void runOnce(std::function<void()>& hook) {
    std::function<void()> taken = std::move(hook);
    hook = nullptr;
    if (taken) taken();
}

// The rename of replaceFile, after its close.
int renameEntry(std::string_view from, std::string_view to) {
    int fault = faultOf(memory::Call::Replace);
    if (fault != 0) return fault;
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
    return 0;
}

}  // namespace

int replaceFile(FileHandle file, std::string_view from, std::string_view to) {
    runOnce(hookBeforeReplace);
    std::shared_ptr<Node> ours = fileOf(file) == nullptr ? nullptr : fileOf(file)->node;
    // As on POSIX, a close that fails does not stop the rename, and is not
    // reported: the bytes were forced to the disk before.
    (void)closeFile(file);
    // What mayReplace foresees: the directory refuses to let the file under `to` go.
    int refused = replaceRefused && entryOf(to) != nullptr ? EPERM : 0;
    int error = logged("rename " + std::string(from) + " " + std::string(to),
                       refused != 0 ? refused : renameEntry(from, to));
    if (error != 0) return error;
    runOnce(hookAfterReplace);
    const Entry* now = entryOf(to);
    return now == nullptr || now->node != ours ? ErrorNotSameFile : 0;
}

int flushDirectory() { return logged("flush directory", faultOf(memory::Call::FlushDirectory)); }

bool isTerminal(FileHandle file) { return fileOf(file) != nullptr && fileOf(file)->node->terminal; }

bool endsDirectoryPart(char ch) { return ch == '/'; }

FileHandle standardInput() { return InputHandle; }

FileHandle standardOutput() { return OutputHandle; }

EntryKind kindOf(std::string_view name) {
    const Entry* entry = entryOf(name);
    if (entry == nullptr) return EntryKind::Missing;
    // A terminal is a device.
    return entry->node->terminal ? EntryKind::Other : entry->kind;
}

bool mayWriteTo(std::string_view name) {
    return kindOf(name) == EntryKind::PlainFile && !entryOf(name)->node->readOnly;
}

bool mayReplace(std::string_view) { return !replaceRefused; }

int copyPermissions(std::string_view name, FileHandle file) {
    int fault = faultOf(memory::Call::CopyPermissions);
    int error = fault != 0 ? fault : entryOf(name) == nullptr ? ErrorNoSuchFile : fileOf(file) == nullptr ? EBADF : 0;
    return logged("copy permissions " + std::string(name), error);
}

// Files in memory carry no attributes.
bool copyAttributes(std::string_view name, FileHandle file) {
    bool copied = faultOf(memory::Call::CopyAttributes) == 0 && entryOf(name) != nullptr && fileOf(file) != nullptr;
    logged("copy attributes " + std::string(name), copied ? 0 : 1);
    return copied;
}

namespace {

DirectoryListing listingOf(const std::string& directory) {
    DirectoryListing listing;
    listing.error = faultOf(memory::Call::ListDirectory);
    if (listing.error != 0) return listing;
    // The current directory holds the names without a '/'; "lists/" (or
    // "lists") those that begin with "lists/" and hold no other '/'.
    std::string prefix;
    std::vector<std::pair<std::string, const Entry*>> found;
    if (directory != "." && directory != "./") {
        std::string_view path = directory;
        if (!path.empty() && path.back() == '/') path.remove_suffix(1);
        const Entry* listed = entryOf(path);
        if (path.empty() || listed == nullptr || listed->kind != EntryKind::Directory) {
            listing.error = ErrorNoSuchFile;
            return listing;
        }
        prefix = std::string(path) + "/";
        std::size_t parentEnd = path.rfind('/');
        found.emplace_back(".", listed);
        found.emplace_back("..", entryOf(parentEnd == std::string_view::npos ? "." : path.substr(0, parentEnd)));
    }
    for (const auto& [name, entry] : entries) {
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        if (name.find('/', prefix.size()) != std::string::npos) continue;
        found.emplace_back(name.substr(prefix.size()), &entry);
    }
    for (const auto& [name, entry] : found) {
        if (listingFault && listing.entries.size() == listingFault->entriesRead) break;
        listing.entries.push_back(DirectoryEntry{name, entry->kind == EntryKind::Directory, entry->node->modified,
                                                  !entry->node->timeUnknown});
    }
    if (listingFault) listing.error = listingFault->error;
    return listing;
}

LockResult lock(std::string_view name) {
    if (faultOf(memory::Call::Lock) != 0) return LockResult::Failed;
    Entry* entry = entryOf(name);
    if (entry != nullptr && entry->kind == EntryKind::Directory) return LockResult::Failed;
    if (entry == nullptr) openFiles[static_cast<std::size_t>(createNew(name).handle)].node = nullptr;
    // The process holds it to its end; asking again is asking as another holder would.
    return locksHeld.insert(std::string(name)).second ? LockResult::Taken : LockResult::HeldElsewhere;
}

}  // namespace

DirectoryListing listDirectory(const std::string& directory) {
    DirectoryListing listing = listingOf(directory);
    // Only a listing cut short counts as failed: a missing directory holds nothing.
    logged("list " + directory, listing.error == ErrorNoSuchFile ? 0 : listing.error);
    return listing;
}

LockResult lockForRun(std::string_view name) {
    LockResult result = lock(name);
    logged("lock " + std::string(name), result == LockResult::Failed ? 1 : 0);
    return result;
}

void prepareProcess() {}

bool standardOutputWasClosed() { return outputClosed; }

// Nothing in memory presses the keyboard interrupt.
std::atomic<bool> interruptFlag{false};

void exitProcess(int exitCode) { throw memory::ProcessExit{exitCode}; }

}  // namespace nl2veldran
