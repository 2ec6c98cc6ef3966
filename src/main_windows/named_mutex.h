#pragma once
// Named kernel mutexes taken without waiting: the instance lock and the
// per-target lock.

#include <windows.h>

#include <string_view>

#include "base/error.h"

namespace qm::shell {

// The handle on success; "another installer is using the same target" when
// someone else holds it.
Result<HANDLE> acquireMutex(std::wstring_view name);
// Must run on the thread that acquired it; a null handle is nothing to do.
void releaseMutex(HANDLE handle);

}  // namespace qm::shell
