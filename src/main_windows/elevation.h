#pragma once
// Running as administrator: whether this copy does, and starting a copy that
// does with the same target, handing the instance lock over to it.

#include <windows.h>

#include <string>

#include "base/error.h"
#include "core/launch_options.h"

namespace qm::shell {

// True when the process token is elevated (always so under Wine, which has no UAC).
bool runningElevated();

// Releases the instance lock held in instanceLock and starts exe with the
// runas verb and opts on its command line. On success the caller closes its
// window; on failure (a refused prompt included) the lock is taken again
// into instanceLock and the error says why. Runs on the thread that took the lock.
Error restartAsAdministrator(const std::string& exe, const LaunchOptions& opts, HANDLE& instanceLock);

}  // namespace qm::shell
