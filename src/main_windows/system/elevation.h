#pragma once
// Running as administrator: whether this copy does, and starting a copy that
// does with the same target, handing the instance lock over to it.

#include <windows.h>

#include <string>

#include "base/error.h"
#include "core/game/installer_arguments.h"

namespace qm::shell {

// True when the process token is elevated (always so under Wine, which has no
// UAC). With the variable QM_ASSUME_STANDARD_USER=1 it is false, so that the
// window tests take the restart path under Wine; it can only lower what is
// reported, never grant anything.
bool runningElevated();

// Whether a program started from this copy would run with more rights than
// the player's own: the elevated half of a UAC administrator's split token
// (TokenElevationTypeFull), whose limited twin is the player's everyday
// token. A built-in administrator or a machine without UAC has no other
// token, and Wine, which has no UAC, reports Full for every process, so
// neither counts.
bool startsAboveThePlayer(TOKEN_ELEVATION_TYPE type, bool underWine);
// The same for this process; QM_ASSUME_STANDARD_USER=1 lowers it as above.
bool runningAboveThePlayer();

// Releases the instance lock held in instanceLock and starts exe with the
// runas verb and opts on its command line. The prompt belongs to owner, so
// that it comes to the front rather than flashing in the taskbar. On success
// the caller closes its window; on failure (a refused prompt included) the
// lock is taken again into instanceLock and the error says why. Runs on the
// thread that took the lock.
Error restartAsAdministrator(const std::string& exe, const InstallerArguments& opts, HANDLE& instanceLock,
                             HWND owner = nullptr);

}  // namespace qm::shell
