/*
 * Opens files relative to a folder handle, and renames, moves, links, deletes and flushes them
 * through an open handle, using the NT calls. Rename and delete try the POSIX-semantics form first
 * and fall back to the plain one only when the answer says the form is not known here; any other
 * failure is returned at once. ntOpenIn and ntDelete report Win32 error codes, while the rest hand
 * back the raw NTSTATUS for the caller to test and pass through dosError.
 */
#include "platform/nt_layer_windows.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/wide.h"
#include "platform/windows_error.h"

namespace qm::os {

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
constexpr FILE_INFORMATION_CLASS kFileLinkInformation = static_cast<FILE_INFORMATION_CLASS>(11);
constexpr FILE_INFORMATION_CLASS kFileDispositionInformationEx = static_cast<FILE_INFORMATION_CLASS>(64);
constexpr FILE_INFORMATION_CLASS kFileRenameInformationEx = static_cast<FILE_INFORMATION_CLASS>(65);
constexpr ULONG kRenameReplaceIfExists = 0x1, kRenamePosixSemantics = 0x2;
constexpr ULONG kDispositionDelete = 0x1, kDispositionPosixSemantics = 0x2, kDispositionIgnoreReadOnly = 0x10;

// The answers of a volume or a system that does not know the POSIX-semantics
// rename and delete (FAT and exFAT, network shares, Windows before 10 1809).
bool posixSemanticsRefused(NTSTATUS st) {
    // Counted here and not in notSupportedHere, because flushFolder takes that function's yes as
    // success.
    return notSupportedHere(st) || static_cast<ULONG>(st) == 0xC0000003;  // STATUS_INVALID_INFO_CLASS
}

}  // namespace

// The system's own table turns a pending deletion into plain "access denied"; mapped by hand, it
// stays a hold that heldOrDenied can recognise.
DWORD dosError(NTSTATUS st) { return st == kStatusDeletePending ? ERROR_DELETE_PENDING : ::RtlNtStatusToDosError(st); }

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

NtOpen ntOpenIn(HANDLE parent, std::string_view name, ACCESS_MASK access, ULONG share, ULONG disposition, ULONG options,
                bool follow) {
    std::wstring wide = widen(name);
    UNICODE_STRING us{};
    us.Buffer = wide.data();
    // Counted in bytes without a terminator: "a.txt" gives 10. An empty name gives 0 and opens
    // parent itself again, which flushFolder relies on.
    us.Length = static_cast<USHORT>(wide.size() * sizeof(wchar_t));
    us.MaximumLength = us.Length;
    OBJECT_ATTRIBUTES attrs{};
    // attrs points to us, and us into wide, so both must outlive the NtCreateFile call.
    InitializeObjectAttributes(&attrs, &us, OBJ_CASE_INSENSITIVE, parent, nullptr);
    IO_STATUS_BLOCK io{};
    NtOpen out;
    HANDLE h = nullptr;
    // Synchronous handles need SYNCHRONIZE, or the open is refused. Unless follow is set, the open
    // stops at a link itself, so that the caller can inspect it.
    const NTSTATUS st = ::NtCreateFile(&h, access | SYNCHRONIZE, &attrs, &io, nullptr, FILE_ATTRIBUTE_NORMAL, share,
                                       disposition,
                                       options | (follow ? 0 : FILE_OPEN_REPARSE_POINT) | FILE_SYNCHRONOUS_IO_NONALERT,
                                       nullptr, 0);
    if (st < 0) {
        out.err = dosError(st);
    } else {
        out.handle.reset(h);
    }
    return out;
}

namespace {

// FILE_RENAME_INFO naming to inside folder; FILE_LINK_INFORMATION has the
// same layout, ReplaceIfExists first.
std::vector<unsigned char> nameInFolder(HANDLE folder, std::string_view to, bool replace) {
    const std::wstring wide = widen(to);
    // The struct already holds one character of the name, so this is slightly more than enough.
    // FileNameLength ends the name, not a terminator.
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + wide.size() * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = replace ? TRUE : FALSE;
    info->RootDirectory = folder;
    info->FileNameLength = static_cast<DWORD>(wide.size() * sizeof(wchar_t));
    std::copy(wide.begin(), wide.end(), info->FileName);
    return buffer;
}

NTSTATUS setName(HANDLE h, std::vector<unsigned char>& buffer, FILE_INFORMATION_CLASS kind) {
    IO_STATUS_BLOCK io{};
    return ::NtSetInformationFile(h, &io, buffer.data(), static_cast<ULONG>(buffer.size()), kind);
}

}  // namespace

// h needs DELETE access. posix tells which form gave the answer, not whether it worked: "access
// denied" leaves it true and is returned without a second try.
NTSTATUS ntRenameIn(HANDLE h, HANDLE folder, std::string_view to, bool& posix) {
    std::vector<unsigned char> buffer = nameInFolder(folder, to, false);
    // The extended form's first member is a ULONG of flags where the plain one has its BOOLEAN.
    const ULONG flags = kRenameReplaceIfExists | kRenamePosixSemantics;
    // Overwrites ReplaceIfExists and the padding after it, so the false passed above has no
    // effect; the flags ask for replacement.
    std::memcpy(buffer.data(), &flags, sizeof flags);
    NTSTATUS st = setName(h, buffer, kFileRenameInformationEx);
    posix = !posixSemanticsRefused(st);
    if (posix) return st;
    // Built afresh, since the flags now sit where the plain form reads its BOOLEAN.
    buffer = nameInFolder(folder, to, true);
    return setName(h, buffer, kFileRenameInformation);
}

NTSTATUS ntMoveInto(HANDLE h, HANDLE folder, std::string_view to) {
    // The plain class: a folder is never replaced, and no flag is needed.
    std::vector<unsigned char> buffer = nameInFolder(folder, to, false);
    return setName(h, buffer, kFileRenameInformation);
}

// An existing entry named to is not replaced; the call fails instead.
NTSTATUS ntLinkIn(HANDLE h, HANDLE folder, std::string_view to) {
    std::vector<unsigned char> buffer = nameInFolder(folder, to, false);
    return setName(h, buffer, kFileLinkInformation);
}

DWORD ntDelete(HANDLE h) {
    IO_STATUS_BLOCK io{};
    ULONG flags = kDispositionDelete | kDispositionPosixSemantics | kDispositionIgnoreReadOnly;
    const NTSTATUS st = ::NtSetInformationFile(h, &io, &flags, sizeof flags, kFileDispositionInformationEx);
    // Success leaves here too, as 0. Only an unknown form goes on to the plain deletion, which
    // refuses read-only files and keeps the name until the last handle closes.
    if (!posixSemanticsRefused(st)) return st >= 0 ? 0 : dosError(st);
    FILE_DISPOSITION_INFO dispose{TRUE};
    if (::SetFileInformationByHandle(h, FileDispositionInfo, &dispose, sizeof dispose)) return 0;
    return lastError();
}

NTSTATUS ntFlush(HANDLE h) {
    IO_STATUS_BLOCK io{};
    return NtFlushBuffersFile(h, &io);
}

}  // namespace qm::os
