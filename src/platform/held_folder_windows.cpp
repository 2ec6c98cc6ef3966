// The back end of the held folders on Windows: opens, status, renames and
// removals relative to a folder handle, through the NT layer where Win32
// has no relative form, each handle checked for a link before it is used.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <winternl.h>

#include <utility>

#include "base/path_lexical.h"
#include "base/text.h"
#include "platform/long_path.h"
#include "platform/file_time_windows.h"
#include "platform/nt_layer_windows.h"
#include "platform/platform.h"
#include "platform/system_calls.h"
#include "platform/wide.h"
#include "platform/windows_error.h"
#include "platform/windows_handle.h"
#include "platform/windows_seam.h"
#include "platform/wine.h"
#include "platform/wine_links_windows.h"

namespace qm::os::sys {

void closeFolder(intptr_t handle) { (void)::CloseHandle(reinterpret_cast<HANDLE>(handle)); }

namespace {

HANDLE folderHandle(const Folder& f) { return reinterpret_cast<HANDLE>(f.native()); }

std::string pathIn(const Folder& folder, std::string_view name) { return joinPath(folder.path(), name, PathStyle::Windows); }

// One entry name: a separator, a stream or a step up would leave the folder.
Error checkEntryName(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.find_first_of("\\/:") != std::string_view::npos) {
        return errorf("invalid file name: %s", name);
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
        return systemError("GetFileInformationByHandleEx", shown, ::GetLastError());
    }
    if (redirects(tag)) return reparseRefused(shown);
    if (parent != nullptr && runningUnderWine()) {
        if (Error e = checkWineEntry(parent, h, name, shown)) return e;
        return Reached::Plain;
    }
    const bool inPlace = (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    return inPlace ? Reached::KeepsInPlace : Reached::Plain;
}

// The volume and the number of the file an open handle reached.
Result<std::pair<DWORD, uint64_t>> identityOf(HANDLE h, const std::string& shown) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(h, &info)) {
        return systemError("GetFileInformationByHandle", shown, ::GetLastError());
    }
    return {{info.dwVolumeSerialNumber, (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow}};
}

constexpr ACCESS_MASK kFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;
// No delete sharing: while held, no program can rename the folder or put a link in its place.
constexpr ULONG kFolderShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens name in folder and checks what it reached; the handle or the refusal.
Result<UniqueHandle> openChecked(const Folder& folder, std::string_view name, ACCESS_MASK access, ULONG share, ULONG disposition,
                    ULONG options, const char* what) {
    if (Error e = checkEntryName(name)) return e;
    const std::string shown = pathIn(folder, name);
    NtOpen opened = ntOpenIn(folderHandle(folder), name, access, share, disposition, options);
    if (!opened.handle) return systemError(what, shown, opened.err);
    // A file made new here cannot be a link: creation fails on any name that
    // exists, a link's too. Everything else is checked.
    HANDLE parent = disposition == FILE_CREATE ? nullptr : folderHandle(folder);
    auto reached = checkReached(parent, opened.handle.get(), name, shown);
    if (!reached.ok()) return reached.error();
    if (reached.value() == Reached::Plain) return std::move(opened.handle);
    // A OneDrive placeholder, a deduplicated or a compressed file: its bytes
    // come through a filter that an open of the reparse point itself passes
    // by. It is opened again, following, from the same held folder, and must
    // be the very file the first open found.
    auto first = identityOf(opened.handle.get(), shown);
    opened.handle.reset();
    if (!first.ok()) return first.error();
    NtOpen followed = ntOpenIn(folderHandle(folder), name, access, share, FILE_OPEN, options, true);
    if (!followed.handle) return systemError(what, shown, followed.err);
    auto again = identityOf(followed.handle.get(), shown);
    if (!again.ok()) return again.error();
    if (again.value() != first.value()) return reparseRefused(shown);
    return std::move(followed.handle);
}

}  // namespace

Result<Folder> openFolder(std::string_view path, AtPath link) {
    auto full = fullPath(path);
    if (!full.ok()) return full.error();
    const std::string parentText = parentPath(full.value(), PathStyle::Windows);
    const auto openByPath = [](const std::string& p, DWORD flags) {
        return UniqueHandle(::CreateFileW(widePath(p).c_str(), kFolderAccess | SYNCHRONIZE, kFolderShare, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr));
    };
    if (link == AtPath::Follow || parentText == full.value()) {
        // Followed on purpose, or a volume's own root with nothing above it:
        // the folder by its path, checked for being a link where it must not be.
        const bool follow = link == AtPath::Follow;
        UniqueHandle h = openByPath(full.value(), follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
        if (!h) return systemError("open", full.value(), ::GetLastError());
        if (Error e = follow ? Error() : checkReached(nullptr, h.get(), "", full.value()).error()) return e;
        return Folder(h.releaseNative(), full.value());
    }
    // The parent by its path, links and all; the folder itself from there, so
    // that a link at the folder is seen.
    UniqueHandle parent = openByPath(parentText, 0);
    if (!parent) return systemError("open", full.value(), ::GetLastError());
    const Folder above(parent.releaseNative(), parentText);
    const std::string name = full.value().substr(full.value().find_last_of('\\') + 1);
    auto h = openChecked(above, name, kFolderAccess, kFolderShare, FILE_OPEN, FILE_DIRECTORY_FILE, "open");
    if (!h.ok()) return h.error();
    return Folder(h.value().releaseNative(), full.value());
}

Result<Folder> openFolderIn(const Folder& parent, std::string_view name, bool create) {
    auto h = openChecked(parent, name, kFolderAccess, kFolderShare, create ? FILE_OPEN_IF : FILE_OPEN, FILE_DIRECTORY_FILE,
                            create ? "mkdir" : "open");
    if (!h.ok()) return h.error();
    return Folder(h.value().releaseNative(), pathIn(parent, name));
}

Result<File> openFileIn(const Folder& folder, std::string_view name, FileMode mode) {
    const bool create = mode != FileMode::Read;
    const bool temporary = mode == FileMode::CreateTemporary;
    const ACCESS_MASK access = (create ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ) | (temporary ? DELETE : 0);
    const ULONG options = FILE_NON_DIRECTORY_FILE | (temporary ? FILE_DELETE_ON_CLOSE : 0);
    auto h = openChecked(folder, name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, create ? FILE_CREATE : FILE_OPEN,
                            options, "open");
    if (!h.ok()) return h.error();
    return File(h.value().releaseNative());
}

Result<FileStatus> statIn(const Folder& folder, std::string_view name) {
    // Asking for attributes only never conflicts with another program's
    // sharing; only a deletion still pending is met.
    auto h = openChecked(folder, name, FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN, 0, "GetFileAttributes");
    if (!h.ok()) return h.error();
    FILE_STANDARD_INFO info{};
    FILE_BASIC_INFO basic{};
    if (!::GetFileInformationByHandleEx(h.value().get(), FileStandardInfo, &info, sizeof info) ||
        !::GetFileInformationByHandleEx(h.value().get(), FileBasicInfo, &basic, sizeof basic)) {
        return systemError("GetFileInformationByHandleEx", pathIn(folder, name), ::GetLastError());
    }
    FileStatus out;
    out.isDir = info.Directory != FALSE;
    out.isRegular = !out.isDir && (basic.FileAttributes & FILE_ATTRIBUTE_DEVICE) == 0;
    out.size = static_cast<uint64_t>(info.EndOfFile.QuadPart);
    out.modifiedNs = unixNsOfFileTime(basic.LastWriteTime.QuadPart);
    out.changedNs = unixNsOfFileTime(basic.ChangeTime.QuadPart);
    return out;
}

namespace {

// Why replacing to was refused as "access denied": a brief hold when the
// file is held without delete sharing, when its deletion is still pending,
// or, on a volume without POSIX renames (FAT, exFAT, network shares), where
// any open handle blocks the rename, when the file itself could be opened
// for deletion and is not read-only: something else has it open.
DWORD heldOrDenied(const Folder& folder, std::string_view to, bool posix) {
    NtOpen target =
        ntOpenIn(folderHandle(folder), to, DELETE | FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN, FILE_NON_DIRECTORY_FILE);
    if (!target.handle) {
        const bool held = target.err == ERROR_SHARING_VIOLATION || target.err == ERROR_DELETE_PENDING;
        return held ? target.err : ERROR_ACCESS_DENIED;
    }
    FILE_BASIC_INFO basic{};
    const bool known = ::GetFileInformationByHandleEx(target.handle.get(), FileBasicInfo, &basic, sizeof basic) != 0;
    const bool heldOpen = !posix && known && (basic.FileAttributes & FILE_ATTRIBUTE_READONLY) == 0;
    return heldOpen ? ERROR_SHARING_VIOLATION : ERROR_ACCESS_DENIED;
}

// Removes the entry name, a file or (kind FILE_DIRECTORY_FILE) a folder,
// opened as what it is, never followed: a link is refused on the way. A
// folder that holds anything refuses the deletion itself.
Error removeEntry(const Folder& folder, std::string_view name, ULONG kind, const char* what) {
    auto h = openChecked(folder, name, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, kShareAll, FILE_OPEN, kind,
                            what);
    if (!h.ok()) return h.error();
    const DWORD err = ntDelete(h.value().get());
    if (err != 0) return systemError(what, pathIn(folder, name), err);
    return Error();
}

}  // namespace

Error renameIn(const Folder& folder, std::string_view from, std::string_view to) {
    if (Error e = checkEntryName(to)) return e;
    auto h = openChecked(folder, from, DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_OPEN,
                            FILE_NON_DIRECTORY_FILE, "open");
    if (!h.ok()) return h.error();
    bool posix = true;
    const NTSTATUS st = ntRenameIn(h.value().get(), folderHandle(folder), to, posix);
    h.value().reset();
    if (st >= 0) return Error();
    DWORD err = dosError(st);
    // Replacing a file that another program holds is refused as "access
    // denied"; told apart from a real refusal, the hold is waited out.
    if (err == ERROR_ACCESS_DENIED) err = heldOrDenied(folder, to, posix);
    return Error::system(kindOfSystemError(err),
                         formatf("rename %s %s: %s", pathIn(folder, from), pathIn(folder, to), systemMessage(err)), err);
}

Error renameFolderInto(const Folder& from, std::string_view name, const Folder& to, std::string_view newName) {
    if (Error e = checkEntryName(newName)) return e;
    // Delete access to the folder itself, which no other handle may hold
    // without delete sharing; a link in its place is refused by the check.
    auto h = openChecked(from, name, DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_OPEN,
                         FILE_DIRECTORY_FILE, "open");
    if (!h.ok()) return h.error();
    const NTSTATUS st = ntMoveInto(h.value().get(), folderHandle(to), newName);
    h.value().reset();
    if (st >= 0) return Error();
    const DWORD err = dosError(st);
    return Error::system(kindOfSystemError(err),
                         formatf("rename %s %s: %s", pathIn(from, name), pathIn(to, newName), systemMessage(err)), err);
}

Error linkIn(const Folder& folder, std::string_view from, std::string_view to) {
    if (Error e = checkEntryName(to)) return e;
    // Asking for attributes only, shared with everyone: the other program
    // that has the file open is never in the way.
    auto h = openChecked(folder, from, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, kShareAll, FILE_OPEN,
                         FILE_NON_DIRECTORY_FILE, "open");
    if (!h.ok()) return h.error();
    const NTSTATUS st = ntLinkIn(h.value().get(), folderHandle(folder), to);
    if (st >= 0) return Error();
    const DWORD err = dosError(st);
    return Error::system(kindOfSystemError(err),
                         formatf("link %s %s: %s", pathIn(folder, from), pathIn(folder, to), systemMessage(err)), err);
}

Error removeIn(const Folder& folder, std::string_view name) { return removeEntry(folder, name, FILE_NON_DIRECTORY_FILE, "remove"); }

Error removeFolderIn(const Folder& parent, std::string_view name) {
    return removeEntry(parent, name, FILE_DIRECTORY_FILE, "rmdir");
}

ReadOnlyMark clearReadOnlyIn(const Folder& folder, std::string_view name) {
    auto h = openChecked(folder, name, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, kShareAll, FILE_OPEN, 0, "open");
    FILE_BASIC_INFO basic{};
    if (!h.ok() || !::GetFileInformationByHandleEx(h.value().get(), FileBasicInfo, &basic, sizeof basic) ||
        (basic.FileAttributes & FILE_ATTRIBUTE_READONLY) == 0) {
        return {};
    }
    const DWORD before = basic.FileAttributes;
    basic.FileAttributes = before & ~DWORD{FILE_ATTRIBUTE_READONLY};
    if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (!::SetFileInformationByHandle(h.value().get(), FileBasicInfo, &basic, sizeof basic)) return {};
    return {true, before};
}

void restoreReadOnlyIn(const Folder& folder, std::string_view name, const ReadOnlyMark& mark) {
    auto h = openChecked(folder, name, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, kShareAll, FILE_OPEN, 0, "open");
    FILE_BASIC_INFO basic{};
    if (!h.ok() || !::GetFileInformationByHandleEx(h.value().get(), FileBasicInfo, &basic, sizeof basic)) return;
    basic.FileAttributes = mark.attributes;
    (void)::SetFileInformationByHandle(h.value().get(), FileBasicInfo, &basic, sizeof basic);
}

Error flushFolder(const Folder& folder) {
    // The held handle may only list; the flush asks for one that may add
    // entries, opened on the same folder.
    NtOpen writable = ntOpenIn(folderHandle(folder), "", FILE_ADD_FILE, kShareAll, FILE_OPEN, FILE_DIRECTORY_FILE);
    if (!writable.handle) return systemError("open", folder.path(), writable.err);
    const NTSTATUS st = ntFlush(writable.handle.get());
    if (st >= 0 || notSupportedHere(st)) return Error();
    return systemError("NtFlushBuffersFile", folder.path(), dosError(st));
}

}  // namespace qm::os::sys
