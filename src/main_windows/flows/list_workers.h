#pragma once
// The two read-only workers of the window: the inspection of the payload
// and the list of backups, each with the handler that shows its result.

namespace qm::shell {

void inspectSource();
void refreshBackups();
void onInspectionDone();  // WM_APP + 1
void onBackupListDone();  // WM_APP + 2
void onBackupListProgress();

}  // namespace qm::shell
