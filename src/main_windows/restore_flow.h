#pragma once
// Restore of a listed backup from the window, after the player confirms.

namespace qm::shell {

void beginRestore();
void onRestoreDone();  // WM_APP + 5: show the result

}  // namespace qm::shell
