#include "platform/wine_links_windows.h"

#include <winternl.h>

#include <vector>

#include "base/path_lexical.h"
#include "base/text.h"
#include "platform/nt_layer_windows.h"
#include "platform/platform.h"
#include "platform/wide.h"
#include "platform/windows_error.h"

namespace qm::os {

namespace {

extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE, HANDLE, PVOID, PVOID, PIO_STATUS_BLOCK, PVOID, ULONG,
                                               FILE_INFORMATION_CLASS, BOOLEAN, PUNICODE_STRING, BOOLEAN);
extern "C" NTSTATUS NTAPI NtQueryObject(HANDLE, OBJECT_INFORMATION_CLASS, PVOID, ULONG, PULONG);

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
        return Error::system(kindOfSystemError(err), "NtQueryObject: " + systemMessage(err), err);
    }
    const auto* name = reinterpret_cast<const UNICODE_STRING*>(buffer.data());
    std::string text = narrow(std::wstring_view(name->Buffer, name->Length / sizeof(wchar_t)));
    // The object manager's "\??\" is the "\\?\" of Win32 paths.
    if (text.rfind("\\??\\", 0) == 0) text[1] = '\\';
    return text;
}

}  // namespace

Error checkWineEntry(HANDLE parent, HANDLE h, std::string_view name, const std::string& shown) {
    auto at = locationOf(h);
    if (!at.ok()) return at.error().isNotFound() ? reparseRefused(shown) : errorf("%s: %w", shown, at.error());
    auto parentAt = locationOf(parent);
    if (!parentAt.ok()) return errorf("%s: %w", shown, parentAt.error());
    if (!equalFold(at.value(), joinPath(parentAt.value(), name, PathStyle::Windows))) return reparseRefused(shown);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(h, &info)) return systemError("GetFileInformationByHandle", shown, ::GetLastError());
    // A fresh listing handle: a handle keeps the name filter of its first listing.
    NtOpen listing = ntOpenIn(parent, "", FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              FILE_OPEN, FILE_DIRECTORY_FILE);
    if (!listing.handle) return systemError("open", shown, listing.err);
    std::wstring mask = widen(name);
    UNICODE_STRING us{};
    us.Buffer = mask.data();
    us.Length = static_cast<USHORT>(mask.size() * sizeof(wchar_t));
    us.MaximumLength = us.Length;
    alignas(8) unsigned char buffer[sizeof(ListedEntry) + 512 * sizeof(wchar_t)];
    IO_STATUS_BLOCK io{};
    const NTSTATUS st = NtQueryDirectoryFile(listing.handle.get(), nullptr, nullptr, nullptr, &io, buffer, sizeof buffer,
                                             kFileIdBothDirectoryInformation, TRUE, &us, TRUE);
    // The name is gone from the folder: what the handle reached was not its entry.
    if (st < 0) return reparseRefused(shown);
    const auto* entry = reinterpret_cast<const ListedEntry*>(buffer);
    const uint64_t id = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    if ((entry->FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || static_cast<uint64_t>(entry->FileId.QuadPart) != id) {
        return reparseRefused(shown);
    }
    return Error();
}

}  // namespace qm::os
