#pragma once
// The one way a Windows error becomes an Error, for the seam and the window
// alike: the call, the path when there is one, the system's own text, and
// the kind callers test.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string_view>

#include "base/error.h"

namespace qm::os {

// The one mapping from a Windows error code (GetLastError) to the classes
// callers test: a missing file, folder or network path is NotFound.
ErrorKind kindOfSystemError(int64_t code);

// "open C:\x: The system cannot find the file specified."; without a path
// "CreateMutex: ...".
Error systemError(const char* what, std::string_view path, DWORD code);

// The last error of a Win32 call. Win32 reports a name whose deletion is
// still pending as "access denied"; it is told apart here, since it passes.
DWORD lastError();

}  // namespace qm::os
