#pragma once
// Install from the window: the worker resolves the target, takes its lock,
// plans, waits for the player's confirmation, installs, and reports back.

namespace qm::shell {

void beginInstall();
void onInstallDone();  // WM_APP + 4: show the result

}  // namespace qm::shell
