#pragma once
// Restore of a listed backup from the window, after the player confirms.

#include <string>
#include <string_view>

namespace qm::shell {

void beginRestore();
void onRestoreDone();  // WM_APP + 5: show the result
// The player chose a backup in the list: the target field names the target
// it was taken from, since a restore can only go back there.
void onBackupChosen();
// The status line that names the backup chosen in the list, or nothing when
// none is chosen or, with folder given, when the chosen one is another.
std::string chosenBackupText(std::string_view folder = {});

}  // namespace qm::shell
