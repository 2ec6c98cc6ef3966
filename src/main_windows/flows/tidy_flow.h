#pragma once
// Tidying old backups from the window, on the player's press only: the
// offer read on a worker, asked with its count and room, then deleted.

namespace qm::shell {

void beginTidy();
void onTidyDone();  // WM_APP + 13: show the result, read the list again

}  // namespace qm::shell
