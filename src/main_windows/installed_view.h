#pragma once
// The check boxes follow what the named target has installed. When a target
// is named (Browse, the command line, a finished install or restore, a
// backup chosen in the list, the field left after typing), its overlays are
// read on a worker, and each box the player has not changed since is set
// from them; the status says what was found.

#include <string>

namespace qm::shell {

// Window thread. Reads the target the field names; nothing while the
// first-install box is ticked (such a target is made by the install).
void readInstalledChoices();
// WM_APP + 9: applies the result if it is still the latest.
void onInstalledRead();
// The player clicked a shrine box: a late result leaves it alone.
void noteShrineBoxClicked(int id);
// The target field lost the focus: a typed target is read like a named one.
void onTargetFieldLeft();
// An operation starts: a result still on its way is not applied.
void dropInstalledRead();

}  // namespace qm::shell
