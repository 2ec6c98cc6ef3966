// The back end of the seam on Windows, the calls by path: wide Win32 calls
// only, text widened at the call, each function only asking the system.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <cstring>

#include "base/path_lexical.h"
#include "base/text.h"
#include "platform/file_time_windows.h"
#include "platform/long_path.h"
#include "platform/nt_layer_windows.h"
#include "platform/platform.h"
#include "platform/reparse_tag.h"
#include "platform/system_calls.h"
#include "platform/wide.h"
#include "platform/windows_error.h"
#include "platform/windows_handle.h"
#include "platform/windows_seam.h"
#include "platform/wine.h"

extern "C" {
// FILE_NETWORK_OPEN_INFORMATION, which the MinGW headers leave out.
struct NetworkOpenInformation {
    // NtQueryFullAttributesFile writes straight into this struct, so the order and sizes of the
    // fields must stay as they are. The times count 100 ns steps from 1601; EndOfFile is the
    // length of the file, AllocationSize the space it takes on disk.
    LARGE_INTEGER CreationTime, LastAccessTime, LastWriteTime, ChangeTime, AllocationSize, EndOfFile;
    ULONG FileAttributes;
};
NTSTATUS NTAPI NtQueryFullAttributesFile(POBJECT_ATTRIBUTES, NetworkOpenInformation*);
}

namespace qm::os {

bool runningUnderWine() {
    // Wine's ntdll exports wine_get_version and that of Windows does not. The answer cannot change
    // while the process runs, so it is found once, and the static makes the first call from
    // several threads safe.
    static const bool wine = [] {
        HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
        return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
    }();
    return wine;
}

namespace sys {

namespace {

HANDLE handleOf(const File& f) { return reinterpret_cast<HANDLE>(f.native()); }


Result<File> openWith(std::string_view path, DWORD access, DWORD share, DWORD disposition) {
    // Null security attributes keep child processes from inheriting the handle. UniqueHandle owns
    // it until releaseNative passes it to the File.
    UniqueHandle h(::CreateFileW(widePath(path).c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h) return systemError("open", path, lastError());
    return File(h.releaseNative());
}

}  // namespace

Result<std::string> fullPath(std::string_view path) {
    // GetFullPathNameW fails on an empty name, so an empty path is asked as the current folder.
    const std::wstring in = widen(path.empty() ? std::string_view(".") : path);
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetFullPathNameW(in.c_str(), static_cast<DWORD>(buf.size()), buf.data(), nullptr);
        if (n == 0) return systemError("GetFullPathName", path, ::GetLastError());
        // On success n is the length without the NUL and so below the buffer's size; otherwise it
        // is the size needed with the NUL. A result of 300 characters first returns 301 against
        // 260, the buffer grows to 302, and the second call returns 300. It loops because another
        // thread may change the current folder between the calls.
        if (n < buf.size()) {
            buf.resize(n);
            break;
        }
        buf.resize(n + 1);
    }
    return cleanPath(narrow(buf), PathStyle::Windows);
}

std::string longForm(std::string_view path) {
    const std::string full = cleanPath(path, PathStyle::Windows);
    // The nearest existing folder is made long; what lies below it, not yet
    // made, keeps the names it was given.
    for (std::string head = full;; head = parentPath(head, PathStyle::Windows)) {
        const std::wstring wide = widen(head);
        const DWORD needed = ::GetLongPathNameW(wide.c_str(), nullptr, 0);
        std::wstring out(needed, L'\0');
        const DWORD got = needed > 0 ? ::GetLongPathNameW(wide.c_str(), out.data(), needed) : 0;
        auto below = relativePath(head, full, PathStyle::Windows);
        // needed counts the NUL and got does not, so a good second call returns less than needed.
        // A got that is not less means that the name grew between the calls and out holds no
        // usable text; the loop then tries the parent.
        if (got > 0 && got < needed && below.ok()) {
            out.resize(got);
            return joinPath(narrow(out), below.value(), PathStyle::Windows);
        }
        // A root is its own parent, so this ends the walk. With nothing found, the path goes back
        // as it was given, not cleaned.
        if (parentPath(head, PathStyle::Windows) == head) return std::string(path);
    }
}

// Leaves the times and the identity unfilled; statChanged is the call that gives times.
Result<FileStatus> stat(std::string_view path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(widePath(path).c_str(), GetFileExInfoStandard, &data)) {
        return systemError("GetFileAttributes", path, ::GetLastError());
    }
    FileStatus out;
    out.isDir = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        // The attributes do not carry the tag; the entry itself, not followed, does.
        UniqueHandle h(::CreateFileW(widePath(path).c_str(), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!h) return systemError("open", path, lastError());
        FILE_ATTRIBUTE_TAG_INFO tag{};
        if (!::GetFileInformationByHandleEx(h.get(), FileAttributeTagInfo, &tag, sizeof tag)) {
            return systemError("GetFileInformationByHandleEx", path, ::GetLastError());
        }
        // Only a reparse point seen as one and known to keep its file in place
        // passes: Wine opens what a link points to, and the handle shows no link.
        out.isReparse = (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 || redirects(tag);
    }
    // A reparse point that keeps its file in place has isReparse false, so such a file still
    // counts as regular.
    out.isRegular = !out.isDir && !out.isReparse && (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) == 0;
    // The size comes in two 32-bit halves: high 1 and low 5 make 4294967301. The high half is
    // widened before the shift, which would otherwise push it out of 32 bits.
    out.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return out;
}

Result<FileStatus> statChanged(std::string_view path) {
    // The query GetFileAttributesEx makes, which also gives the change time.
    UNICODE_STRING nt{};
    // The native call takes only an NT path. If the path cannot be turned into one, stat answers
    // instead, and its result carries no times.
    if (!::RtlDosPathNameToNtPathName_U(widePath(path).c_str(), &nt, nullptr, nullptr)) return stat(path);
    OBJECT_ATTRIBUTES attributes{};
    // attributes keeps a pointer to nt, so nt is freed only after the query, and before the status
    // is looked at, so that a failure frees it too. Names are matched without regard to case, as
    // the Win32 calls do by default.
    InitializeObjectAttributes(&attributes, &nt, OBJ_CASE_INSENSITIVE, nullptr, nullptr);
    NetworkOpenInformation info{};
    const NTSTATUS st = ::NtQueryFullAttributesFile(&attributes, &info);
    ::RtlFreeUnicodeString(&nt);
    // Failures are negative NTSTATUS values; dosError turns them into the Win32 codes that
    // systemError takes.
    if (st < 0) return systemError("GetFileAttributes", path, dosError(st));
    FileStatus out;
    if ((info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        // Only the entry's own tag tells a link from a file kept in place.
        auto tagged = stat(path);
        if (!tagged.ok()) return tagged;
        // The whole status is copied first, so the size and times set below come from this query
        // and overwrite what stat left.
        out = tagged.value();
    } else {
        out.isDir = (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        out.isRegular = !out.isDir && (info.FileAttributes & FILE_ATTRIBUTE_DEVICE) == 0;
    }
    out.size = static_cast<uint64_t>(info.EndOfFile.QuadPart);
    out.modifiedNs = unixNsOfFileTime(info.LastWriteTime.QuadPart);
    out.changedNs = unixNsOfFileTime(info.ChangeTime.QuadPart);
    return out;
}

// FILE_FLAG_BACKUP_SEMANTICS is what lets a folder be opened at all, and full sharing lets the
// open succeed beside other users of the file. Only the kind and the size are filled in, both of
// the target.
Result<FileStatus> statFollow(std::string_view path) {
    // Opening without FILE_FLAG_OPEN_REPARSE_POINT lands on what a link
    // points to; a dangling link fails like a missing file.
    UniqueHandle h(::CreateFileW(widePath(path).c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h) return systemError("open", path, ::GetLastError());
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(h.get(), &info)) {
        return systemError("GetFileInformationByHandle", path, ::GetLastError());
    }
    FileStatus out;
    out.isDir = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    out.isRegular = !out.isDir && (info.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) == 0;
    out.size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return out;
}

// Others may read and write the file meanwhile, but without FILE_SHARE_DELETE they cannot delete
// or rename it until this handle is closed.
Result<File> openRead(std::string_view path) {
    return openWith(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
}

// CREATE_ALWAYS empties an existing file at the open, like O_TRUNC on POSIX.
Result<File> openReadWrite(std::string_view path) {
    return openWith(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_ALWAYS);
}

Result<size_t> read(File& file, void* buffer, size_t size) {
    // ReadFile takes a 32-bit count. A 5 GiB request asks for 1 GiB here, and the caller comes
    // back for the rest.
    const DWORD want = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
    DWORD got = 0;
    if (!::ReadFile(handleOf(file), buffer, want, &got, nullptr)) {
        const DWORD err = ::GetLastError();
        // A pipe whose writer has closed reports an error where POSIX reads 0 bytes; both codes
        // become 0, so a reader sees the same end on either system.
        if (err == ERROR_BROKEN_PIPE || err == ERROR_HANDLE_EOF) return 0;
        return systemError("read", "", err);
    }
    return got;
}

Result<FileStatus> statOpen(File& file) {
    FileStatus out;
    // A pipe or a console reads until its writer stops; under Wine a Unix
    // FIFO opens as a pipe. Only a disk file is asked for more.
    ::SetLastError(NO_ERROR);
    const DWORD type = ::GetFileType(handleOf(file));
    // FILE_TYPE_UNKNOWN is returned both for a failure and for a handle of no known type. The last
    // error was cleared before the call, so a code found now belongs to it.
    if (type == FILE_TYPE_UNKNOWN && ::GetLastError() != NO_ERROR) {
        return systemError("GetFileType", "", ::GetLastError());
    }
    // The status goes back with nothing filled in, so a pipe is not reported as a regular file.
    if (type != FILE_TYPE_DISK) return out;
    FILE_STANDARD_INFO info{};
    if (!::GetFileInformationByHandleEx(handleOf(file), FileStandardInfo, &info, sizeof info)) {
        return systemError("GetFileInformationByHandleEx", "", ::GetLastError());
    }
    out.isDir = info.Directory != FALSE;
    out.isRegular = !out.isDir;
    out.size = static_cast<uint64_t>(info.EndOfFile.QuadPart);
    return out;
}

Result<size_t> writeSome(File& file, const char* data, size_t size) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(handleOf(file), data, chunk, &written, nullptr)) return systemError("write", "", ::GetLastError());
    // A caller that loops until its data is gone would never end on a write that takes nothing, so
    // that becomes an error. For the same reason size must not be 0.
    if (written == 0) return systemError("write", "", ERROR_WRITE_FAULT);
    return written;
}

// The handle must have been opened for writing: FlushFileBuffers refuses one from openRead.
Error flush(File& file) {
    if (!::FlushFileBuffers(handleOf(file))) return systemError("FlushFileBuffers", "", ::GetLastError());
    return Error();
}

Error closeFile(intptr_t handle) {
    if (!::CloseHandle(reinterpret_cast<HANDLE>(handle))) return systemError("close", "", ::GetLastError());
    return Error();
}

Error renameReplace(std::string_view from, std::string_view to) {
    // MOVEFILE_WRITE_THROUGH holds the call back until the move is on the disk.
    // MOVEFILE_COPY_ALLOWED is left out, so a move to another volume fails instead of turning into
    // a copy and a delete.
    if (::MoveFileExW(widePath(from).c_str(), widePath(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return Error();
    }
    const DWORD err = lastError();
    return Error::system(kindOfSystemError(err), formatf("rename %s %s: %s", from, to, systemMessage(err)), err);
}

// A read-only file is refused here until clearReadOnly has dropped its flag. While another handle
// holds a deleted file open the name can linger, and calls on it may then fail with the code that
// deletionPending looks for.
Error removeFile(std::string_view path) {
    if (::DeleteFileW(widePath(path).c_str())) return Error();
    return systemError("remove", path, lastError());
}

// Only a file's read-only flag refuses its deletion; a folder's says nothing.
ReadOnlyMark clearReadOnly(std::string_view path) {
    const std::wstring wide = widePath(path);
    const DWORD attrs = ::GetFileAttributesW(wide.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, so it must be ruled out before single bits mean
    // anything.
    if (attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_READONLY) == 0 || (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return {};
    }
    if (!::SetFileAttributesW(wide.c_str(), attrs & ~DWORD{FILE_ATTRIBUTE_READONLY})) return {};
    // The mark keeps the attributes from before the change: for a file with 0x21, read-only and
    // archive, 0x20 is written and 0x21 is kept. An empty mark means that nothing was changed.
    return {true, attrs};
}

// Writes back the whole attribute word, not just the read-only bit, so the mark must come from a
// clearReadOnly on the same path that did change the file. A failure is ignored.
void restoreReadOnly(std::string_view path, const ReadOnlyMark& mark) {
    (void)::SetFileAttributesW(widePath(path).c_str(), mark.attributes);
}

// The name is deleted but a handle still holds it, so it can be neither opened nor made anew until
// that handle closes. An empty Error gives false before its code is read.
bool deletionPending(const Error& err) { return err && err.code() == ERROR_DELETE_PENDING; }

namespace {

Error makeDirsOnce(std::string_view path) {
    const std::string full = cleanPath(path, PathStyle::Windows);
    const auto isDirNow = [](const std::string& p) {
        const DWORD a = ::GetFileAttributesW(widePath(p).c_str());
        return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
    };
    if (isDirNow(full)) return Error();
    // Create from the top down; a folder made meanwhile by someone else is fine.
    const size_t volLen = volumeNameLength(full, PathStyle::Windows);
    // For C:\a\b volLen is 2, so i starts at 3, past the root, which cannot be made. It stops at 4
    // to make C:\a and at 6, the end, to make C:\a\b.
    for (size_t i = volLen + 1; i <= full.size(); ++i) {
        if (i != full.size() && full[i] != '\\') continue;
        const std::string prefix = full.substr(0, i);
        if (!::CreateDirectoryW(widePath(prefix).c_str(), nullptr)) {
            const DWORD err = ::GetLastError();
            // A folder that exists can answer ERROR_ACCESS_DENIED instead of ERROR_ALREADY_EXISTS,
            // as a drive or share root may; it passes if it is there as a folder. Without that
            // look a real refusal would be passed over.
            if (err != ERROR_ALREADY_EXISTS && !(err == ERROR_ACCESS_DENIED && isDirNow(prefix))) {
                return systemError("mkdir", prefix, err);
            }
        }
    }
    // ERROR_ALREADY_EXISTS is also the answer when a plain file has the name, so the end of the
    // path is checked once more.
    if (!isDirNow(full)) return systemError("mkdir", full, ERROR_DIRECTORY);
    return Error();
}

}  // namespace

Error makeDirs(std::string_view path) { return makeDirsOnce(path); }

Result<std::vector<DirEntry>> listDir(std::string_view path) {
    std::string pattern(path);
    if (pattern.empty() || !isSeparator(pattern.back(), PathStyle::Windows)) pattern.push_back('\\');
    pattern.push_back('*');
    WIN32_FIND_DATAW data{};
    FindHandle find(::FindFirstFileW(widePath(pattern).c_str(), &data));
    if (!find) {
        const DWORD err = ::GetLastError();
        // The folder is there but nothing in it matches, as in an empty drive root, which has no
        // dot entries. A missing folder gives ERROR_PATH_NOT_FOUND and stays an error.
        if (err == ERROR_FILE_NOT_FOUND) return {};
        return systemError("open", path, err);
    }
    std::vector<DirEntry> out;
    do {
        std::string name = narrow(data.cFileName);
        // In a do loop, continue goes to the condition, so FindNextFileW still moves on to the
        // next entry.
        if (name == "." || name == "..") continue;
        DirEntry entry;
        entry.name = std::move(name);
        entry.isDir = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // The listing carries an entry's reparse tag in dwReserved0.
        entry.isReparse = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
                          reparseTagVerdict(data.dwReserved0) == ReparseVerdict::Redirects;
        out.push_back(std::move(entry));
    } while (::FindNextFileW(find.get(), &data));
    // FindNextFileW returns false both at the end and on failure. The code is read at once, before
    // another call can replace it.
    const DWORD err = ::GetLastError();
    if (err != ERROR_NO_MORE_FILES) return systemError("readdir", path, err);
    return out;
}

Result<uint64_t> freeSpace(std::string_view path) {
    ULARGE_INTEGER available{};
    if (!::GetDiskFreeSpaceExW(widePath(path).c_str(), &available, nullptr, nullptr)) {
        return systemError("GetDiskFreeSpaceEx", path, ::GetLastError());
    }
    // This is what the calling user may still take: under a disk quota it can be less than the
    // free space of the whole volume.
    return available.QuadPart;
}

namespace {

// The local time of a UTC FILETIME by the time zone set now.
Result<LocalTime> localTimeOfFileTime(const FILETIME& utcFile) {
    SYSTEMTIME utc{}, local{};
    FILETIME localFile{};
    // The time goes from UTC to local and back to a FILETIME, so that the two can be subtracted
    // for the offset. A null zone means the one set now, with daylight saving by its rules for the
    // date asked about.
    if (!::FileTimeToSystemTime(&utcFile, &utc) || !::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local) ||
        !::SystemTimeToFileTime(&local, &localFile)) {
        return systemError("local time", "", ::GetLastError());
    }
    const auto ticks = [](const FILETIME& f) {
        return static_cast<int64_t>((static_cast<uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime);
    };
    const int64_t utcTicks = ticks(utcFile);
    // SYSTEMTIME drops sub-millisecond ticks; compare whole milliseconds.
    const int64_t offsetTicks = ticks(localFile) - (utcTicks - utcTicks % 10000);
    LocalTime out;
    out.year = local.wYear;
    out.month = local.wMonth;
    out.day = local.wDay;
    out.hour = local.wHour;
    out.minute = local.wMinute;
    out.second = local.wSecond;
    // Taken from the UTC ticks because SYSTEMTIME holds no more than milliseconds: a remainder of
    // 2345678 ticks gives 234567800 ns.
    out.nanosecond = (utcTicks % 10000000) * 100;
    out.utcOffsetMinutes = static_cast<int>(offsetTicks / (60LL * 10000000));
    return out;
}

}  // namespace

Result<LocalTime> localNow() {
    FILETIME utcFile{};
    ::GetSystemTimePreciseAsFileTime(&utcFile);
    return localTimeOfFileTime(utcFile);
}

Result<LocalTime> localTimeAt(int64_t seconds, int64_t nanoseconds) {
    // FILETIME counts 100 ns from 1601; SYSTEMTIME takes no more than 63 bits of it.
    constexpr int64_t kFrom1601 = 11644473600;
    constexpr int64_t kTicksPerSecond = 10000000;
    // The lower bound keeps the sum below from going under 0, the start of 1601. The upper one
    // keeps the product within int64_t, and its last 1 leaves a whole second of room for the
    // nanoseconds added after it.
    if (seconds < -kFrom1601 || seconds > INT64_MAX / kTicksPerSecond - kFrom1601 - 1) {
        return systemError("local time", "", ERROR_INVALID_PARAMETER);
    }
    // Second 0 with 250 ns gives 116444736000000002 ticks; the 50 ns left over do not fit a tick.
    const uint64_t ticks = static_cast<uint64_t>((seconds + kFrom1601) * kTicksPerSecond + nanoseconds / 100);
    const FILETIME file{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
    Result<LocalTime> local = localTimeOfFileTime(file);
    // Puts back the exact value given, since the ticks rounded it down to 100 ns.
    if (local.ok()) local.value().nanosecond = nanoseconds;
    return local;
}

}  // namespace sys
}  // namespace qm::os
