#pragma once
// The play and launch-option buttons follow the launcher view last read for
// the named target. Window thread only.

#include "main_windows/launcher_view.h"

namespace qm::shell {

// The buttons as the last launcher view allows, when the window is idle.
void enableLauncherButtons(bool idle);
// A launcher view read for the named target: kept, its status note shown, the buttons set.
void showLauncher(LauncherView view);

}  // namespace qm::shell
