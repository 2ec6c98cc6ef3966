#pragma once
// Restore of a listed backup from the window, after the player confirms.

namespace qm::shell {

void beginRestore();
void onRestoreDone();  // WM_APP + 5: show the result
// The player chose a backup in the list: the target field names the target
// it was taken from, since a restore can only go back there.
void onBackupChosen();


}  // namespace qm::shell
