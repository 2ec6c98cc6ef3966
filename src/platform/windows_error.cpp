/*
 * Turns Win32 failures into Error values: lastError fetches the code of the call that just failed,
 * and systemError joins it with the system's text and the kind from kindOfSystemError, keeping the
 * number too.
 */
#include "platform/windows_error.h"

#include <string>

#include "platform/platform.h"
#include "platform/windows_seam.h"
#include "platform/wide.h"

extern "C" NTSTATUS NTAPI RtlGetLastNtStatus();

namespace qm::os {

ErrorKind kindOfSystemError(int64_t code) {
    switch (code) {
        // A share that is unreachable or gone holds nothing: absence, like a missing file.
        case ERROR_FILE_NOT_FOUND: case ERROR_PATH_NOT_FOUND: case ERROR_BAD_NETPATH: case ERROR_BAD_NET_NAME:
            return ErrorKind::NotFound;
        case ERROR_ALREADY_EXISTS: case ERROR_FILE_EXISTS: return ErrorKind::AlreadyExists;
        case ERROR_ACCESS_DENIED: return ErrorKind::AccessDenied;
        case ERROR_SHARING_VIOLATION: case ERROR_LOCK_VIOLATION: return ErrorKind::Held;
        case ERROR_WRITE_PROTECT: return ErrorKind::WriteProtected;
        // ERROR_DELETE_PENDING lands here, so isTransientHold has to know it by its number, not
        // its kind.
        default: return ErrorKind::Other;
    }
}

Error systemError(const char* what, std::string_view path, DWORD err) {
    std::string text = systemMessage(err);
    std::string message = path.empty() ? formatf("%s: %s", what, text) : formatf("%s %s: %s", what, path, text);
    return Error::system(kindOfSystemError(err), std::move(message), err);
}

// Call it straight after the failed call: both values it reads belong to the thread, and a later
// system call may overwrite them.
DWORD lastError() {
    const DWORD err = ::GetLastError();
    if (err == ERROR_ACCESS_DENIED && RtlGetLastNtStatus() == kStatusDeletePending) return ERROR_DELETE_PENDING;
    return err;
}

}  // namespace qm::os
