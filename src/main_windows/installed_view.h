#pragma once
// The check boxes follow what the named target has installed. When a target
// is named (Browse, the command line, a finished install or restore, a
// backup chosen in the list, the field left after typing), its overlays are
// read on a worker, and each box the player has not changed since is set
// from them; the status says what was found.

#include <array>
#include <vector>

#include "core/payload/installed_choices.h"
#include "main_windows/window_state.h"

namespace qm::shell {


struct BoxChange {
    int id;
    bool on;
};
// The boxes a result sets: those it speaks for that the player has not
// clicked and that still show what they showed when the target was named.
std::vector<BoxChange> boxChanges(const InstalledChoices& found, const ShrineBoxStates& whenNamed,
                                  const ShrineBoxStates& clicked, const ShrineBoxStates& now);

// Window thread. Reads the target the field names; nothing while the
// first-install box is ticked (such a target is made by the install).
void readInstalledChoices();
// WM_APP + 9: applies the result if it is still the latest.
void onInstalledRead();
// The player clicked a shrine box: a late result leaves it alone.
void noteShrineBoxClicked(int id);
// The target field lost the focus: a typed target is read like a named one.
void onTargetFieldLeft();
// An operation starts: a result still on its way is not applied. Returns the
// generation a new reading gets.
unsigned dropInstalledRead();

}  // namespace qm::shell
