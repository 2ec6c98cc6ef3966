// The held folders of the seam on Windows: opens, status, renames and
// removals relative to a folder handle, through ntdll where Win32 has no
// relative form, and the checks that catch a link Wine followed.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <cstring>

#include "base/path_lexical.h"
#include "base/text.h"
#include "platform/fault_injection.h"
#include "platform/long_path.h"
#include "platform/platform.h"
#include "platform/reparse_tag.h"
#include "platform/seam_watch.h"
#include "platform/transient_hold.h"
#include "platform/wide.h"
#include "platform/windows_error.h"
#include "platform/windows_seam.h"

namespace qm::os {

void closeFolderHandle(intptr_t handle) { ::CloseHandle(reinterpret_cast<HANDLE>(handle)); }

namespace {

#ifndef FILE_OPEN_REPARSE_POINT
#define FILE_OPEN_REPARSE_POINT 0x00200000
#endif

extern "C" {
NTSTATUS NTAPI NtCreateFile(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK, PLARGE_INTEGER, ULONG, ULONG,
                            ULONG, ULONG, PVOID, ULONG);
NTSTATUS NTAPI NtSetInformationFile(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, FILE_INFORMATION_CLASS);
NTSTATUS NTAPI NtFlushBuffersFile(HANDLE, PIO_STATUS_BLOCK);
ULONG NTAPI RtlNtStatusToDosError(NTSTATUS);
}

constexpr FILE_INFORMATION_CLASS kFileRenameInformation = static_cast<FILE_INFORMATION_CLASS>(10);
constexpr FILE_INFORMATION_CLASS kFileDispositionInformationEx = static_cast<FILE_INFORMATION_CLASS>(64);
constexpr FILE_INFORMATION_CLASS kFileRenameInformationEx = static_cast<FILE_INFORMATION_CLASS>(65);
constexpr ULONG kRenameReplaceIfExists = 0x1, kRenamePosixSemantics = 0x2;
constexpr ULONG kDispositionDelete = 0x1, kDispositionPosixSemantics = 0x2, kDispositionIgnoreReadOnly = 0x10;

// Only the error code, as RtlNtStatusToDosError gives it, except that a
// pending deletion keeps its own code: it passes, and is waited for.
DWORD dosError(NTSTATUS st) {
    return st == kStatusDeletePending ? ERROR_DELETE_PENDING : ::RtlNtStatusToDosError(st);
}

// The answers of a volume or a system that does not know a request.
bool notSupportedHere(NTSTATUS st) {
    switch (static_cast<ULONG>(st)) {
        case 0xC000000D:  // STATUS_INVALID_PARAMETER
        case 0xC00000BB:  // STATUS_NOT_SUPPORTED
        case 0xC0000002:  // STATUS_NOT_IMPLEMENTED
        case 0xC0000010:  // STATUS_INVALID_DEVICE_REQUEST
            return true;
        default: return false;
    }
}

// The answers of a volume or a system that does not know the POSIX-semantics
// rename and delete (FAT and exFAT, network shares, Windows before 10 1809).
bool posixSemanticsRefused(NTSTATUS st) {
    return notSupportedHere(st) || static_cast<ULONG>(st) == 0xC0000003;  // STATUS_INVALID_INFO_CLASS
}

HANDLE folderHandle(const Folder& f) { return reinterpret_cast<HANDLE>(f.native()); }

std::string pathIn(const Folder& folder, std::string_view name) {
    return joinPath(folder.path(), name, PathStyle::Windows);
}

// One entry name: a separator, a stream or a step up would leave the folder.
Error checkEntryName(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.find_first_of("\\/:") != std::string_view::npos) {
        return errorf("invalid file name: %s", name);
    }
    return Error();
}

struct NtOpen {
    HANDLE handle = nullptr;
    DWORD err = 0;
};

// Opens name relative to parent. A reparse point there is opened itself
// unless follow is asked for.
NtOpen ntOpenIn(HANDLE parent, std::string_view name, ACCESS_MASK access, ULONG share, ULONG disposition,
                ULONG options, bool follow = false) {
    std::wstring wide = widen(name);
    UNICODE_STRING us{};
    us.Buffer = wide.data();
    us.Length = static_cast<USHORT>(wide.size() * sizeof(wchar_t));
    us.MaximumLength = us.Length;
    OBJECT_ATTRIBUTES attrs{};
    InitializeObjectAttributes(&attrs, &us, OBJ_CASE_INSENSITIVE, parent, nullptr);
    IO_STATUS_BLOCK io{};
    NtOpen out;
    const NTSTATUS st = ::NtCreateFile(&out.handle, access | SYNCHRONIZE, &attrs, &io, nullptr, FILE_ATTRIBUTE_NORMAL,
                                       share, disposition,
                                       options | (follow ? 0 : FILE_OPEN_REPARSE_POINT) | FILE_SYNCHRONOUS_IO_NONALERT,
                                       nullptr, 0);
    if (st < 0) {
        out.handle = nullptr;
        out.err = dosError(st);
    }
    return out;
}

extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE, HANDLE, PVOID, PVOID, PIO_STATUS_BLOCK, PVOID, ULONG,
                                               FILE_INFORMATION_CLASS, BOOLEAN, PUNICODE_STRING, BOOLEAN);
constexpr FILE_INFORMATION_CLASS kFileIdBothDirectoryInformation = static_cast<FILE_INFORMATION_CLASS>(37);

// One entry of a folder listing, as FileIdBothDirectoryInformation gives it.
struct ListedEntry {
    ULONG NextEntryOffset, FileIndex;
    LARGE_INTEGER CreationTime, LastAccessTime, LastWriteTime, ChangeTime, EndOfFile, AllocationSize;
    ULONG FileAttributes, FileNameLength, EaSize;
    CCHAR ShortNameLength;
    WCHAR ShortName[12];
    LARGE_INTEGER FileId;
    WCHAR FileName[1];
};

extern "C" NTSTATUS NTAPI NtQueryObject(HANDLE, OBJECT_INFORMATION_CLASS, PVOID, ULONG, PULONG);

// Where Wine says an open handle is: the real path it resolved when the
// handle was opened, "\\?\Z:\...". Asked of the object itself: Wine's
// GetFinalPathNameByHandleW fails on any path longer than MAX_PATH.
Result<std::string> locationOf(HANDLE h) {
    std::vector<unsigned char> buffer(sizeof(UNICODE_STRING) + 65536 * sizeof(wchar_t));
    ULONG needed = 0;
    const NTSTATUS st = ::NtQueryObject(h, static_cast<OBJECT_INFORMATION_CLASS>(1), buffer.data(),
                                        static_cast<ULONG>(buffer.size()), &needed);
    if (st < 0) {
        const DWORD err = dosError(st);
        return {{}, Error::system(kindOfSystemError(err), "NtQueryObject: " + systemMessage(err), err)};
    }
    const auto* name = reinterpret_cast<const UNICODE_STRING*>(buffer.data());
    std::string text = narrow(std::wstring_view(name->Buffer, name->Length / sizeof(wchar_t)));
    // The object manager's "\??\" is the "\\?\" of Win32 paths.
    if (text.rfind("\\??\\", 0) == 0) text[1] = '\\';
    return {text, Error()};
}

// Wine follows a Unix link even where Windows opens the link itself, and the
// handle then shows no link. Three looks catch it: the handle must be found
// where its folder and name say (a followed link resolves elsewhere); the
// folder's entry for the name must not be a link (Wine marks links to
// folders); and the entry must name the handle's very file by its identity.
// A link swapped in or out between the open and these looks fails one of them.
Error checkWineEntry(HANDLE parent, HANDLE h, std::string_view name, const std::string& shown) {
    auto at = locationOf(h);
    if (!at.ok()) return at.err.isNotFound() ? reparseRefused(shown) : errorf("%s: %w", shown, at.err);
    auto parentAt = locationOf(parent);
    if (!parentAt.ok()) return errorf("%s: %w", shown, parentAt.err);
    if (!equalFold(at.value, joinPath(parentAt.value, name, PathStyle::Windows))) return reparseRefused(shown);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(h, &info)) return systemError("GetFileInformationByHandle", shown, ::GetLastError());
    // A fresh listing handle: a handle keeps the name filter of its first listing.
    NtOpen listing = ntOpenIn(parent, "", FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              FILE_OPEN, FILE_DIRECTORY_FILE);
    if (listing.handle == nullptr) return systemError("open", shown, listing.err);
    std::wstring mask = widen(name);
    UNICODE_STRING us{};
    us.Buffer = mask.data();
    us.Length = static_cast<USHORT>(mask.size() * sizeof(wchar_t));
    us.MaximumLength = us.Length;
    alignas(8) unsigned char buffer[sizeof(ListedEntry) + 512 * sizeof(wchar_t)];
    IO_STATUS_BLOCK io{};
    const NTSTATUS st = NtQueryDirectoryFile(listing.handle, nullptr, nullptr, nullptr, &io, buffer, sizeof buffer,
                                               kFileIdBothDirectoryInformation, TRUE, &us, TRUE);
    ::CloseHandle(listing.handle);
    // The name is gone from the folder: what the handle reached was not its entry.
    if (st < 0) return reparseRefused(shown);
    const auto* entry = reinterpret_cast<const ListedEntry*>(buffer);
    const uint64_t id = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    if ((entry->FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || static_cast<uint64_t>(entry->FileId.QuadPart) != id) {
        return reparseRefused(shown);
    }
    return Error();
}

// Whether a handle opened without following reached a reparse point, and
// whether that one keeps its file in place.
enum class Reached { Plain, KeepsInPlace };

// A handle opened without following a link is refused when it is a link
// itself (or a reparse point of a kind not known to keep its file in place),
// or under Wine when it is not the file its folder's entry names.
Result<Reached> checkReached(HANDLE parent, HANDLE h, std::string_view name, const std::string& shown) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!::GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag)) {
        return {Reached::Plain, systemError("GetFileInformationByHandleEx", shown, ::GetLastError())};
    }
    if (redirects(tag)) return {Reached::Plain, reparseRefused(shown)};
    if (parent != nullptr && runningUnderWine()) return {Reached::Plain, checkWineEntry(parent, h, name, shown)};
    const bool inPlace = (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    return {inPlace ? Reached::KeepsInPlace : Reached::Plain, Error()};
}

// The volume and the number of the file an open handle reached.
Result<std::pair<DWORD, uint64_t>> identityOf(HANDLE h, const std::string& shown) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(h, &info)) {
        return {{}, systemError("GetFileInformationByHandle", shown, ::GetLastError())};
    }
    return {{info.dwVolumeSerialNumber, (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow},
            Error()};
}

constexpr ACCESS_MASK kFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;
// No delete sharing: while held, no program can rename the folder or put a link in its place.
constexpr ULONG kFolderShare = FILE_SHARE_READ | FILE_SHARE_WRITE;

// Opens name in folder and checks what it reached; the handle or the refusal.
Result<HANDLE> openChecked(const Folder& folder, std::string_view name, ACCESS_MASK access, ULONG share,
                           ULONG disposition, ULONG options, const char* what) {
    if (Error e = checkEntryName(name)) return {nullptr, e};
    const std::string shown = pathIn(folder, name);
    NtOpen opened = ntOpenIn(folderHandle(folder), name, access, share, disposition, options);
    if (opened.handle == nullptr) return {nullptr, systemError(what, shown, opened.err)};
    // A file made new here cannot be a link: creation fails on any name that
    // exists, a link's too. Everything else is checked.
    HANDLE parent = disposition == FILE_CREATE ? nullptr : folderHandle(folder);
    auto reached = checkReached(parent, opened.handle, name, shown);
    if (!reached.ok() || reached.value == Reached::Plain) {
        if (!reached.ok()) ::CloseHandle(opened.handle);
        return {reached.ok() ? opened.handle : nullptr, reached.err};
    }
    // A OneDrive placeholder, a deduplicated or a compressed file: its bytes
    // come through a filter that an open of the reparse point itself passes
    // by. It is opened again, following, from the same held folder, and must
    // be the very file the first open found.
    auto first = identityOf(opened.handle, shown);
    ::CloseHandle(opened.handle);
    if (!first.ok()) return {nullptr, first.err};
    NtOpen followed = ntOpenIn(folderHandle(folder), name, access, share, FILE_OPEN, options, true);
    if (followed.handle == nullptr) return {nullptr, systemError(what, shown, followed.err)};
    auto again = identityOf(followed.handle, shown);
    if (!again.ok() || again.value != first.value) {
        ::CloseHandle(followed.handle);
        return {nullptr, again.ok() ? reparseRefused(shown) : again.err};
    }
    return {followed.handle, Error()};
}

}  // namespace

Result<Folder> openFolder(std::string_view path, AtPath link) {
    if (Error e = fault::check(Op::OpenFolder)) return {Folder(), e};
    auto full = fullPath(path);
    if (!full.ok()) return {Folder(), full.err};
    const std::string parentText = parentPath(full.value, PathStyle::Windows);
    const auto openByPath = [](const std::string& p, DWORD flags) {
        return ::CreateFileW(widePath(p).c_str(), kFolderAccess | SYNCHRONIZE, kFolderShare, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
    };
    if (link == AtPath::Follow || parentText == full.value) {
        // Followed on purpose, or a volume's own root with nothing above it:
        // the folder by its path, checked for being a link where it must not be.
        const bool follow = link == AtPath::Follow;
        HANDLE h = openByPath(full.value, follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
        if (h == INVALID_HANDLE_VALUE) return {Folder(), systemError("open", full.value, ::GetLastError())};
        if (Error e = follow ? Error() : checkReached(nullptr, h, "", full.value).err) {
            ::CloseHandle(h);
            return {Folder(), e};
        }
        return {Folder(reinterpret_cast<intptr_t>(h), full.value), Error()};
    }
    // The parent by its path, links and all; the folder itself from there, so
    // that a link at the folder is seen.
    HANDLE parent = openByPath(parentText, 0);
    if (parent == INVALID_HANDLE_VALUE) return {Folder(), systemError("open", full.value, ::GetLastError())};
    const Folder above(reinterpret_cast<intptr_t>(parent), parentText);
    const std::string name = full.value.substr(full.value.find_last_of('\\') + 1);
    auto h = openChecked(above, name, kFolderAccess, kFolderShare, FILE_OPEN, FILE_DIRECTORY_FILE, "open");
    if (!h.ok()) return {Folder(), h.err};
    return {Folder(reinterpret_cast<intptr_t>(h.value), full.value), Error()};
}

Result<Folder> openFolderIn(const Folder& parent, std::string_view name, bool create) {
    if (Error e = fault::check(Op::OpenFolder)) return {Folder(), e};
    const auto open = [&] {
        return retryWhileHeld([&] {
            return openChecked(parent, name, kFolderAccess, kFolderShare, create ? FILE_OPEN_IF : FILE_OPEN,
                               FILE_DIRECTORY_FILE, create ? "mkdir" : "open");
        });
    };
    Result<HANDLE> h;
    if (create) {
        const std::string shown = pathIn(parent, name);
        watch::before({watch::Change::MakeFolder, false, shown});
        h = open();
        watch::after({watch::Change::MakeFolder, h.ok(), shown});
    } else {
        h = open();
    }
    if (!h.ok()) return {Folder(), h.err};
    return {Folder(reinterpret_cast<intptr_t>(h.value), pathIn(parent, name)), Error()};
}

Result<File> openFileIn(const Folder& folder, std::string_view name, FileMode mode) {
    const bool create = mode != FileMode::Read;
    const bool temporary = mode == FileMode::CreateTemporary;
    if (Error e = fault::check(create ? Op::OpenWrite : Op::OpenRead)) return {File(), e};
    const ACCESS_MASK access = (create ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ) | (temporary ? DELETE : 0);
    const ULONG options = FILE_NON_DIRECTORY_FILE | (temporary ? FILE_DELETE_ON_CLOSE : 0);
    const auto open = [&]() -> Result<File> {
        auto h = retryWhileHeld([&] {
            return openChecked(folder, name, access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               create ? FILE_CREATE : FILE_OPEN, options, "open");
        });
        if (!h.ok()) return {File(), h.err};
        return {File(reinterpret_cast<intptr_t>(h.value)), Error()};
    };
    // A temporary file goes with its handle: nothing of it outlives a power cut worth telling.
    if (mode != FileMode::CreateNew) return open();
    return watch::around({watch::Change::OpenForWrite, false, pathIn(folder, name)}, open);
}

Result<FileStatus> statIn(const Folder& folder, std::string_view name) {
    if (Error e = fault::check(Op::Stat)) return {{}, e};
    // Asking for attributes only never conflicts with another program's
    // sharing; only a deletion still pending is waited for.
    auto h = retryWhileHeld([&] {
        return openChecked(folder, name, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           FILE_OPEN, 0, "GetFileAttributes");
    });
    if (!h.ok()) return {{}, h.err};
    FILE_STANDARD_INFO info{};
    FILE_BASIC_INFO basic{};
    const BOOL ok = ::GetFileInformationByHandleEx(h.value, FileStandardInfo, &info, sizeof info) &&
                    ::GetFileInformationByHandleEx(h.value, FileBasicInfo, &basic, sizeof basic);
    const DWORD err = ::GetLastError();
    ::CloseHandle(h.value);
    if (!ok) return {{}, systemError("GetFileInformationByHandleEx", pathIn(folder, name), err)};
    FileStatus out;
    out.isDir = info.Directory != FALSE;
    out.isRegular = !out.isDir && (basic.FileAttributes & FILE_ATTRIBUTE_DEVICE) == 0;
    out.size = static_cast<uint64_t>(info.EndOfFile.QuadPart);
    return {out, Error()};
}

namespace {

// The new name is given relative to the held folder, not as a path. With
// POSIX semantics the rename also replaces a file that a scanner holds open
// with delete sharing; a volume without them gets the plain rename, and
// posix says which one answered.
NTSTATUS renameHandle(HANDLE h, const Folder& folder, std::string_view to, bool& posix) {
    const std::wstring wide = widen(to);
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + wide.size() * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->RootDirectory = folderHandle(folder);
    info->FileNameLength = static_cast<DWORD>(wide.size() * sizeof(wchar_t));
    std::copy(wide.begin(), wide.end(), info->FileName);
    IO_STATUS_BLOCK io{};
    // The extended form's first member is a ULONG of flags where the plain one has its BOOLEAN.
    const ULONG flags = kRenameReplaceIfExists | kRenamePosixSemantics;
    std::memcpy(buffer.data(), &flags, sizeof flags);
    NTSTATUS st = ::NtSetInformationFile(h, &io, info, static_cast<ULONG>(buffer.size()), kFileRenameInformationEx);
    posix = !posixSemanticsRefused(st);
    if (posix) return st;
    std::memset(buffer.data(), 0, sizeof flags);
    info->ReplaceIfExists = TRUE;
    return ::NtSetInformationFile(h, &io, info, static_cast<ULONG>(buffer.size()), kFileRenameInformation);
}

// Why replacing to was refused as "access denied": a brief hold when the
// file is held without delete sharing, when its deletion is still pending,
// or, on a volume without POSIX renames (FAT, exFAT, network shares), where
// any open handle blocks the rename, when the file itself could be opened
// for deletion and is not read-only: something else has it open.
DWORD heldOrDenied(const Folder& folder, std::string_view to, bool posix) {
    NtOpen target = ntOpenIn(folderHandle(folder), to, DELETE | FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN, FILE_NON_DIRECTORY_FILE);
    if (target.handle == nullptr) {
        const bool held = target.err == ERROR_SHARING_VIOLATION || target.err == ERROR_DELETE_PENDING;
        return held ? target.err : ERROR_ACCESS_DENIED;
    }
    FILE_BASIC_INFO basic{};
    const bool known = ::GetFileInformationByHandleEx(target.handle, FileBasicInfo, &basic, sizeof basic) != 0;
    ::CloseHandle(target.handle);
    const bool heldOpen = !posix && known && (basic.FileAttributes & FILE_ATTRIBUTE_READONLY) == 0;
    return heldOpen ? ERROR_SHARING_VIOLATION : ERROR_ACCESS_DENIED;
}

Error renameOnce(const Folder& folder, std::string_view from, std::string_view to) {
    auto h = openChecked(folder, from, DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_OPEN,
                         FILE_NON_DIRECTORY_FILE, "open");
    if (!h.ok()) return h.err;
    bool posix = true;
    const NTSTATUS st = renameHandle(h.value, folder, to, posix);
    ::CloseHandle(h.value);
    if (st >= 0) return Error();
    DWORD err = dosError(st);
    // Replacing a file that another program holds is refused as "access
    // denied"; told apart from a real refusal, the hold is waited out.
    if (err == ERROR_ACCESS_DENIED) err = heldOrDenied(folder, to, posix);
    return Error::system(kindOfSystemError(err),
                         formatf("rename %s %s: %s", pathIn(folder, from), pathIn(folder, to), systemMessage(err)), err);
}

// Marks the opened file for deletion. With POSIX semantics its name goes at
// once even while a scanner still holds the file, so that the name can be
// used again; a volume without them gets the plain deletion, which clears a
// read-only flag first (every file removed here is one the installer means
// to remove: its own fallback copy, or a file a restore takes away).
DWORD deleteHandle(HANDLE h) {
    IO_STATUS_BLOCK io{};
    ULONG flags = kDispositionDelete | kDispositionPosixSemantics | kDispositionIgnoreReadOnly;
    const NTSTATUS st = ::NtSetInformationFile(h, &io, &flags, sizeof flags, kFileDispositionInformationEx);
    if (!posixSemanticsRefused(st)) return st >= 0 ? 0 : dosError(st);
    FILE_DISPOSITION_INFO dispose{TRUE};
    if (::SetFileInformationByHandle(h, FileDispositionInfo, &dispose, sizeof dispose)) return 0;
    DWORD err = lastError();
    FILE_BASIC_INFO basic{};
    if (err == ERROR_ACCESS_DENIED && ::GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) &&
        (basic.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
        const DWORD before = basic.FileAttributes;
        basic.FileAttributes = before & ~DWORD{FILE_ATTRIBUTE_READONLY};
        if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        if (::SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic)) {
            if (::SetFileInformationByHandle(h, FileDispositionInfo, &dispose, sizeof dispose)) return 0;
            err = lastError();
            basic.FileAttributes = before;
            (void)::SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic);
        }
    }
    return err;
}

// Removes the entry name, a file or (kind FILE_DIRECTORY_FILE) a folder,
// opened as what it is, never followed: a link is refused on the way. A
// folder that holds anything refuses the deletion itself.
Error removeOnce(const Folder& folder, std::string_view name, ULONG kind, const char* what) {
    auto h = openChecked(folder, name, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN, kind, what);
    if (!h.ok()) return h.err;
    const DWORD err = deleteHandle(h.value);
    ::CloseHandle(h.value);
    if (err != 0) return systemError(what, pathIn(folder, name), err);
    return Error();
}

}  // namespace

Error renameIn(const Folder& folder, std::string_view from, std::string_view to) {
    if (Error e = fault::check(Op::Rename)) return e;
    const Error after = fault::afterEffect();
    if (Error e = checkEntryName(to)) return e;
    const Error e = watch::around({watch::Change::Rename, false, pathIn(folder, from), pathIn(folder, to)},
                                  [&] { return retryWhileHeld([&] { return renameOnce(folder, from, to); }); });
    return e ? e : after;
}

Error removeIn(const Folder& folder, std::string_view name) {
    if (Error e = fault::check(Op::Remove)) return e;
    return watch::around({watch::Change::Remove, false, pathIn(folder, name)},
                         [&] { return retryWhileHeld([&] { return removeOnce(folder, name, FILE_NON_DIRECTORY_FILE, "remove"); }); });
}

Error removeFolderIn(const Folder& parent, std::string_view name) {
    if (Error e = fault::check(Op::Remove)) return e;
    return watch::around({watch::Change::Remove, false, pathIn(parent, name)},
                         [&] { return retryWhileHeld([&] { return removeOnce(parent, name, FILE_DIRECTORY_FILE, "rmdir"); }); });
}

Error flushFolder(const Folder& folder) {
    if (Error e = fault::check(Op::Flush)) return e;
    return watch::around({watch::Change::FlushFolder, false, folder.path()}, [&] {
        // The held handle may only list; the flush asks for one that may add
        // entries, opened on the same folder.
        NtOpen writable = ntOpenIn(folderHandle(folder), "", FILE_ADD_FILE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN, FILE_DIRECTORY_FILE);
        if (writable.handle == nullptr) return systemError("open", folder.path(), writable.err);
        IO_STATUS_BLOCK io{};
        const NTSTATUS st = NtFlushBuffersFile(writable.handle, &io);
        ::CloseHandle(writable.handle);
        if (st >= 0 || notSupportedHere(st)) return Error();
        return systemError("NtFlushBuffersFile", folder.path(), dosError(st));
    });
}

}  // namespace qm::os
