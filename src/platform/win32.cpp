// The seam over the Win32 API. Every file, the standard streams included, is
// moved through ReadFile and WriteFile on raw handles, never through the C
// runtime's text mode, so the bytes are those of the POSIX build. Names are
// UTF-8 above the seam and UTF-16 below it.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <atomic>

#include "platform/platform.h"

namespace nl2veldran {

std::atomic<bool> interruptFlag{false};
static_assert(std::atomic<bool>::is_always_lock_free);

namespace {

// The run's thread, so the control thread can cut short a read or write it
// waits in (a pipe, the console), as a signal cuts a POSIX call short.
HANDLE runThread = nullptr;

BOOL WINAPI noteInterrupt(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;  // closing, logoff: the default
    interruptFlag.store(true);
    if (runThread != nullptr) CancelSynchronousIo(runThread);
    return TRUE;
}

// Set by holdStandardStreams when standard output was missing at the start.
bool outputWasClosed = false;

// Our own codes sit at 1001 and up; a system number among them would read as
// one of them (as an interrupt, say), so it becomes ErrorUnknown instead.
constexpr DWORD OwnCodesFirst = 1000;
constexpr DWORD OwnCodesLast = 1099;

int errorOf(DWORD code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
        return ErrorNoSuchFile;
    case ERROR_OPERATION_ABORTED:
        // A console read that Ctrl-C cut short.
        if (interruptRequested()) return ErrorInterrupted;
        break;
    default:
        break;
    }
    if (code == 0 || code > 32767 || (code >= OwnCodesFirst && code <= OwnCodesLast)) return ErrorUnknown;
    return static_cast<int>(code);
}

int lastError() { return errorOf(GetLastError()); }

HANDLE handleOf(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

FileHandle fileHandleOf(HANDLE handle) { return reinterpret_cast<FileHandle>(handle); }

// The UTF-16 form of `name`; false for a name no file can have: one that is
// not UTF-8 or holds a NUL (the system would read it cut short).
bool wideOf(std::string_view name, std::wstring& wide) {
    wide.clear();
    if (name.empty()) return true;
    if (name.find('\0') != std::string_view::npos || name.size() > 32767) return false;
    int size = static_cast<int>(name.size());
    int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), size, nullptr, 0);
    if (length <= 0) return false;
    wide.resize(static_cast<std::size_t>(length));
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), size, wide.data(), length) == length;
}

// The UTF-8 form of a name the system listed; false for one with an unpaired
// surrogate, which has no UTF-8 form.
bool narrowOf(const wchar_t* wide, std::string& name) {
    name.clear();
    int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return false;
    name.resize(static_cast<std::size_t>(length));
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, name.data(), length, nullptr, nullptr) != length) {
        return false;
    }
    name.pop_back();  // the terminating NUL
    return true;
}

// Others may read, write, rename and erase our files while they are open, as
// on POSIX.
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A failed open of a directory reports a denied access; tell it apart.
int openError(const std::wstring& wide) {
    DWORD code = GetLastError();
    if (code == ERROR_ACCESS_DENIED) {
        DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return ErrorIsDirectory;
        }
    }
    return errorOf(code);
}

OpenResult openWith(std::string_view name, DWORD access, DWORD disposition, DWORD flags) {
    std::wstring wide;
    if (!wideOf(name, wide) || wide.empty()) return OpenResult{NoHandle, ErrorNoSuchFile};
    HANDLE handle = CreateFileW(wide.c_str(), access, ShareAll, nullptr, disposition, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return OpenResult{NoHandle, openError(wide)};
    return OpenResult{fileHandleOf(handle), 0};
}

bool isUnusable(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return true;
    SetLastError(NO_ERROR);
    return GetFileType(handle) == FILE_TYPE_UNKNOWN && GetLastError() == ERROR_INVALID_HANDLE;
}

// A missing standard stream would leave console messages nowhere to go and
// every console write failing; it is held on the null device instead.
void holdStandardStreams() {
    for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        if (!isUnusable(GetStdHandle(which))) continue;
        if (which == STD_OUTPUT_HANDLE) outputWasClosed = true;
        HANDLE held = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, ShareAll, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (held != INVALID_HANDLE_VALUE) SetStdHandle(which, held);
    }
}

bool isStandardStream(HANDLE handle) {
    return handle == GetStdHandle(STD_INPUT_HANDLE) || handle == GetStdHandle(STD_OUTPUT_HANDLE) ||
           handle == GetStdHandle(STD_ERROR_HANDLE);
}

// The modification time in nanoseconds since 1970; FILETIME counts 100 ns
// steps since 1601, which in nanoseconds would not fit 64 bits.
std::int64_t nanosecondsOf(const FILETIME& time) {
    constexpr std::int64_t StepsFrom1601To1970 = 116444736000000000;
    std::int64_t steps = static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                                   time.dwLowDateTime);
    return (steps - StepsFrom1601To1970) * 100;
}

// The name with the current directory before it, as ReplaceFileW wants it.
std::wstring fullPathOf(const std::wstring& name) {
    DWORD size = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (size == 0) return name;
    std::wstring full(size, L'\0');
    DWORD length = GetFullPathNameW(name.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) return name;
    full.resize(length);
    return full;
}

// The volume and file id of an open file; false when they cannot be read.
bool identityOf(HANDLE handle, BY_HANDLE_FILE_INFORMATION& information) {
    return GetFileInformationByHandle(handle, &information) != 0;
}

// The attributes of the open file itself, or INVALID_FILE_ATTRIBUTES.
DWORD attributesOf(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION information;
    return identityOf(handle, information) ? information.dwFileAttributes : INVALID_FILE_ATTRIBUTES;
}

}  // namespace

OpenResult openForReading(std::string_view name) {
    return openWith(name, GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
}

OpenResult openOwnForReading(std::string_view name) {
    // The reparse point itself is opened, never what it leads to, and then refused.
    OpenResult opened = openWith(name, GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
    if (opened.error != 0) return opened;
    DWORD attributes = attributesOf(handleOf(opened.handle));
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        CloseHandle(handleOf(opened.handle));
        return OpenResult{NoHandle, errorOf(ERROR_CANT_ACCESS_FILE)};
    }
    return opened;
}

OpenResult createForWriting(std::string_view name) {
    // Windows refuses to write a read-only file; the rule is checked here as
    // well, so that it holds where the file system would let an administrator
    // (or wine's root) write it.
    std::wstring wide;
    if (wideOf(name, wide) && !wide.empty()) {
        DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
            (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
            return OpenResult{NoHandle, errorOf(ERROR_ACCESS_DENIED)};
        }
    }
    // OPEN_ALWAYS and a cut, not CREATE_ALWAYS, which refuses a hidden or
    // system file and resets the attributes of an existing one.
    OpenResult opened = openWith(name, GENERIC_WRITE, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL);
    if (opened.error != 0) return opened;
    HANDLE handle = handleOf(opened.handle);
    if (GetFileType(handle) == FILE_TYPE_DISK && !SetEndOfFile(handle)) {
        int error = lastError();
        CloseHandle(handle);
        return OpenResult{NoHandle, error};
    }
    return opened;
}

OpenResult createExclusively(std::string_view name) {
    return openWith(name, GENERIC_WRITE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
}

TransferResult readBlock(FileHandle file, unsigned char* buffer, int size) {
    DWORD got = 0;
    if (ReadFile(handleOf(file), buffer, static_cast<DWORD>(size), &got, nullptr)) {
        return TransferResult{static_cast<int>(got), 0};
    }
    DWORD code = GetLastError();
    // A pipe whose writer has gone is at its end, as read() answers 0.
    if (code == ERROR_BROKEN_PIPE) return TransferResult{0, 0};
    return TransferResult{0, errorOf(code)};
}

TransferResult writeBlock(FileHandle file, const unsigned char* bytes, int count) {
    int done = 0;
    while (done < count) {
        DWORD written = 0;
        if (!WriteFile(handleOf(file), bytes + done, static_cast<DWORD>(count - done), &written, nullptr)) {
            return TransferResult{done, lastError()};
        }
        if (written == 0) return TransferResult{done, ErrorShortWrite};
        done += static_cast<int>(written);
    }
    return TransferResult{done, 0};
}

int closeFile(FileHandle file) {
    HANDLE handle = handleOf(file);
    if (isStandardStream(handle)) return 0;
    return CloseHandle(handle) ? 0 : lastError();
}

int flushToDisk(FileHandle file) { return FlushFileBuffers(handleOf(file)) ? 0 : lastError(); }

int removeFile(std::string_view name) {
    std::wstring wide;
    if (!wideOf(name, wide) || wide.empty()) return ErrorNoSuchFile;
    DWORD attributes = GetFileAttributesW(wide.c_str());
    bool isReparsePoint = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    bool isDirectory = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (isDirectory && !isReparsePoint) return ErrorIsDirectory;
    // A link to a directory is removed as a directory entry; its target stays.
    if (isDirectory) return RemoveDirectoryW(wide.c_str()) ? 0 : lastError();
    if (DeleteFileW(wide.c_str())) return 0;
    DWORD code = GetLastError();
    // POSIX erases a file whatever its own mode says; here the read-only
    // attribute is what stands in the way.
    if (code == ERROR_ACCESS_DENIED && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
        SetFileAttributesW(wide.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY))) {
        if (DeleteFileW(wide.c_str())) return 0;
        code = GetLastError();
        SetFileAttributesW(wide.c_str(), attributes);
    }
    return errorOf(code);
}

int replaceFile(FileHandle file, std::string_view from, std::string_view to) {
    HANDLE handle = handleOf(file);
    // The id is taken while the file is open; NTFS never gives a later file
    // the same one, as its ids carry a sequence number.
    BY_HANDLE_FILE_INFORMATION ours;
    bool known = identityOf(handle, ours);
    // The replace opens the file itself, which our open for writing would stand against.
    int error = CloseHandle(handle) ? 0 : lastError();
    std::wstring wideFrom, wideTo;
    if (!wideOf(from, wideFrom) || !wideOf(to, wideTo) || wideFrom.empty() || wideTo.empty()) {
        return ErrorNoSuchFile;
    }
    if (error != 0) return error;
    // ReplaceFileW gives the new file the old one's security, attributes and
    // streams; with no old file there is only the name to take. Either fails,
    // leaving `to` as it was, when `to` is read-only or another program holds
    // it open without letting it be replaced.
    if (!ReplaceFileW(fullPathOf(wideTo).c_str(), fullPathOf(wideFrom).c_str(), nullptr, 0, nullptr, nullptr)) {
        DWORD code = GetLastError();
        if (code != ERROR_FILE_NOT_FOUND) return errorOf(code);
        if (!MoveFileExW(wideFrom.c_str(), wideTo.c_str(), MOVEFILE_WRITE_THROUGH)) return lastError();
    }
    HANDLE named = CreateFileW(wideTo.c_str(), 0, ShareAll, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (named == INVALID_HANDLE_VALUE) return ErrorNotSameFile;
    BY_HANDLE_FILE_INFORMATION theirs;
    bool same = known && identityOf(named, theirs) && theirs.dwVolumeSerialNumber == ours.dwVolumeSerialNumber &&
                theirs.nFileIndexHigh == ours.nFileIndexHigh && theirs.nFileIndexLow == ours.nFileIndexLow;
    CloseHandle(named);
    return same ? 0 : ErrorNotSameFile;
}

// The write-through rename has already put the entry on the disk.
int flushDirectory() { return 0; }

bool isTerminal(FileHandle file) { return GetFileType(handleOf(file)) == FILE_TYPE_CHAR; }

// "C:NODELIST.*" names the current directory of drive C; a ':' elsewhere in a
// name would name a data stream of a file, never a list of its own.
bool endsDirectoryPart(char ch) { return ch == '/' || ch == '\\' || ch == ':'; }

FileHandle standardInput() { return fileHandleOf(GetStdHandle(STD_INPUT_HANDLE)); }

FileHandle standardOutput() { return fileHandleOf(GetStdHandle(STD_OUTPUT_HANDLE)); }

EntryKind kindOf(std::string_view name) {
    std::wstring wide;
    if (!wideOf(name, wide) || wide.empty()) return EntryKind::Missing;
    DWORD attributes = GetFileAttributesW(wide.c_str());
    // An entry that cannot be looked at is not taken for missing, so it is never replaced.
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return errorOf(GetLastError()) == ErrorNoSuchFile ? EntryKind::Missing : EntryKind::Other;
    }
    // Every reparse point counts as a link: writing through one in place
    // never cuts what it stands for.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return EntryKind::Link;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EntryKind::Directory;
    // No access asked for: this open needs no right to the data and meets no
    // sharing conflict.
    HANDLE handle = CreateFileW(wide.c_str(), 0, ShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return EntryKind::Other;
    EntryKind kind = EntryKind::PlainFile;
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        kind = EntryKind::Other;
    } else if (GetFileInformationByHandle(handle, &information) && information.nNumberOfLinks > 1) {
        kind = EntryKind::SharedFile;
    }
    CloseHandle(handle);
    return kind;
}

bool mayWriteTo(std::string_view name) {
    std::wstring wide;
    if (!wideOf(name, wide) || wide.empty()) return false;
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && (attributes & FILE_ATTRIBUTE_READONLY) != 0) return false;
    // The access list may still refuse writing. A sharing conflict is no
    // refusal of the user's right; the replace meets it on its own.
    HANDLE handle = CreateFileW(wide.c_str(), FILE_WRITE_DATA, ShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return GetLastError() != ERROR_ACCESS_DENIED;
    CloseHandle(handle);
    return true;
}

// A sticky directory is a POSIX rule; the access list decides a replace here,
// and ReplaceFileW reports its refusal.
bool mayReplace(std::string_view) { return true; }

// ReplaceFileW carries the old file's security and attributes over itself.
bool copyAttributes(std::string_view, FileHandle) { return true; }

int copyPermissions(std::string_view name, FileHandle file) {
    // The read-only attribute is the one permission a Windows file carries
    // beside its access list, which a new file inherits from the directory.
    std::wstring wide;
    if (!wideOf(name, wide) || wide.empty()) return ErrorNoSuchFile;
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return lastError();
    FILE_BASIC_INFO information;
    HANDLE handle = handleOf(file);
    if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &information, sizeof information)) return lastError();
    DWORD kept = information.FileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_NORMAL);
    DWORD wanted = kept | (attributes & FILE_ATTRIBUTE_READONLY);
    if (wanted == information.FileAttributes) return 0;
    information.FileAttributes = wanted == 0 ? FILE_ATTRIBUTE_NORMAL : wanted;
    // Times of 0 leave the file's times as they are.
    information.CreationTime.QuadPart = 0;
    information.LastAccessTime.QuadPart = 0;
    information.LastWriteTime.QuadPart = 0;
    information.ChangeTime.QuadPart = 0;
    if (!SetFileInformationByHandle(handle, FileBasicInfo, &information, sizeof information)) return lastError();
    return 0;
}

DirectoryListing listDirectory(const std::string& directory) {
    DirectoryListing listing;
    std::wstring prefix;
    if (!wideOf(directory, prefix)) {
        // No directory can have a name that has no UTF-16 form.
        listing.error = ErrorNoSuchFile;
        return listing;
    }
    if (prefix.empty()) prefix = L".";
    // "C:" and "lists\" already end where a name begins.
    wchar_t last = prefix.back();
    if (last != L'\\' && last != L'/' && last != L':') prefix += L'\\';
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((prefix + L'*').c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        DWORD code = GetLastError();
        // A name that leads to no directory is one that holds nothing, as is
        // an empty drive root (ERROR_FILE_NOT_FOUND).
        bool missing = code == ERROR_DIRECTORY || code == ERROR_INVALID_DRIVE;
        listing.error = missing ? ErrorNoSuchFile : errorOf(code);
        return listing;
    }
    do {
        DirectoryEntry entry;
        // A name without a UTF-8 form could not be opened by the name given.
        if (!narrowOf(found.cFileName, entry.name)) continue;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
            entry.isDirectory = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            entry.modified = nanosecondsOf(found.ftLastWriteTime);
            entry.timeKnown = true;
        } else {
            // A link: what it finally refers to, as stat() follows it.
            HANDLE target = CreateFileW((prefix + found.cFileName).c_str(), FILE_READ_ATTRIBUTES, ShareAll,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
            BY_HANDLE_FILE_INFORMATION information;
            if (target != INVALID_HANDLE_VALUE && GetFileInformationByHandle(target, &information)) {
                entry.isDirectory = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
                entry.modified = nanosecondsOf(information.ftLastWriteTime);
                entry.timeKnown = true;
            }
            if (target != INVALID_HANDLE_VALUE) CloseHandle(target);
        }
        listing.entries.push_back(std::move(entry));
    } while (FindNextFileW(search, &found));
    DWORD code = GetLastError();
    if (code != ERROR_NO_MORE_FILES) listing.error = errorOf(code);
    FindClose(search);
    return listing;
}

LockResult lockForRun(std::string_view name) {
    // Reading is enough for LockFileEx, so a read-only lock file serves as
    // well. A reparse point is opened itself, never followed, and refused.
    OpenResult opened = openWith(name, GENERIC_READ, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
    if (opened.error != 0) return LockResult::Failed;
    HANDLE handle = handleOf(opened.handle);
    DWORD attributes = attributesOf(handle);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        CloseHandle(handle);
        return LockResult::Failed;
    }
    // The handle stays open to the end of the process: closing it would let
    // go of the lock.
    OVERLAPPED whole = {};
    if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
        return LockResult::Taken;
    }
    bool held = GetLastError() == ERROR_LOCK_VIOLATION;
    CloseHandle(handle);
    return held ? LockResult::HeldElsewhere : LockResult::Failed;
}

void prepareProcess() {
    holdStandardStreams();
    // A drive that is not ready fails the operation instead of asking the user.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    // Adding a handler leaves the inherited attribute that ignores Ctrl-C as
    // it is: a process started with Ctrl-C ignored never sees it in a
    // handler. Ctrl-Break always reaches the handler, as it is meant to.
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &runThread, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    SetConsoleCtrlHandler(noteInterrupt, TRUE);
}

bool standardOutputWasClosed() { return outputWasClosed; }

void exitProcess(int exitCode) { ExitProcess(static_cast<UINT>(exitCode)); }

}  // namespace nl2veldran
