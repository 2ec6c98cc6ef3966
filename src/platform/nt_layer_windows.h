#pragma once
// Windows only: the ntdll calls that Win32 has no form of, relative to a
// held folder's handle: open a name inside it, rename or delete an open
// file by a name inside it, force a folder's entries to the disk.

#include <windows.h>
#include <winternl.h>

#include <string_view>

#include "platform/windows_handle.h"
#include "platform/windows_seam.h"

namespace qm::os {

// Only the error code, as RtlNtStatusToDosError gives it, except that a
// pending deletion keeps its own code: it passes, and is waited for.
DWORD dosError(NTSTATUS st);

// The answers of a volume or a system that does not know a request.
bool notSupportedHere(NTSTATUS st);

struct NtOpen {
    UniqueHandle handle;
    DWORD err = 0;
};

// Opens name relative to parent ("" is parent itself). A reparse point there
// is opened itself unless follow is asked for.
NtOpen ntOpenIn(HANDLE parent, std::string_view name, ACCESS_MASK access, ULONG share, ULONG disposition, ULONG options,
                bool follow = false);

// Renames the open file h to the name to inside folder, replacing a file of
// that name. With POSIX semantics the rename also replaces a file that a
// scanner holds open with delete sharing; a volume without them gets the
// plain rename, and posix says which one answered.
NTSTATUS ntRenameIn(HANDLE h, HANDLE folder, std::string_view to, bool& posix);
// Moves the file or folder open as h into folder as the name to; an
// existing to is never replaced.
NTSTATUS ntMoveInto(HANDLE h, HANDLE folder, std::string_view to);
// Gives the file open as h the second name to in folder; an existing to is
// never replaced.
NTSTATUS ntLinkIn(HANDLE h, HANDLE folder, std::string_view to);

// Marks the open file h for deletion; 0 or the error code. With POSIX
// semantics its name goes at once even while a scanner still holds the
// file, and a read-only flag does not refuse it; a volume without them
// gets the plain deletion, which a read-only flag refuses.
DWORD ntDelete(HANDLE h);

// Forces the entries of the folder open as h to the disk.
NTSTATUS ntFlush(HANDLE h);

}  // namespace qm::os
