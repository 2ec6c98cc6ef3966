#pragma once
// The Browse press: the folder picker, started where the player's game most
// likely is.

#include <windows.h>

namespace qm::shell {

// The Browse button: looks for the start folder (the field's, or the
// game's) on a worker; openPendingBrowse then shows the dialog and puts the
// chosen path into the field. Errors, cancel included, change nothing.
void browseCommand(HWND owner);
// On the worker's answer or when the wait for it ends: the dialog, started
// where the answer says, or where the system chooses without one.
void openPendingBrowse(HWND owner);

}  // namespace qm::shell
