#pragma once
// The window's keys as in any dialog: Tab and Shift+Tab walk the controls,
// Space ticks a box or presses a button, Enter presses the focused button,
// the arrows move within the backup list. Window thread only.

#include <windows.h>

namespace qm::shell {

// For every message of the loop; true when it was handled as a key of the
// window (or dispatched by the dialog manager) and needs nothing more.
bool handleWindowKeys(MSG& msg);

}  // namespace qm::shell
