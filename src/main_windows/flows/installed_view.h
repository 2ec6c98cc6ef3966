#pragma once
// The window follows the named target. When a target is named (Browse, the
// command line, a finished operation, a backup chosen in the list, the field
// left after typing, the first-install box clicked), its model is read on a
// worker; each check box the player has not changed since is set from what
// is installed there, and the controls and the status say the rest.

#include <array>
#include <string_view>
#include <vector>

#include "core/payload/installed_choices.h"
#include "main_windows/window/window_state.h"

namespace qm::shell {


struct BoxChange {
    int id;
    bool on;
};
// The boxes a result sets: those it speaks for that the player has not
// clicked and that still show what they showed when the target was named.
std::vector<BoxChange> boxChanges(const InstalledChoices& found, const ShrineBoxStates& whenNamed,
                                  const ShrineBoxStates& clicked, const ShrineBoxStates& now);

// Window thread. Reads the model of the target the field and the box name
// on a worker; meanwhile the controls show nothing of the target.
void readNamedTarget();
// The one read of the target ended, with an answer or a failure: the read
// that waits for the field's text starts.
void targetReadEnded();
// Window thread. The field names folder as it stands (the first-install box
// unticked), and its model is read: what the window names for the next press.
void nameTarget(std::string_view folder);
// WM_APP + 9: applies the result if it is still the latest: the boxes, the
// notes and the controls, or the mod folder named instead.
void onInstalledRead();
// The player clicked a shrine box: a late result leaves it alone.
void noteShrineBoxClicked(int id);
// An operation changed what the target holds: the clicks made before it are
// spent, and every box follows what the next read finds installed.
void boxesFollowTheTarget();
// The target field lost the focus: a typed target is read like a named one.
void onTargetFieldLeft();
// An operation starts: a result still on its way is not applied. Returns the
// generation a new reading gets.
unsigned dropInstalledRead();

}  // namespace qm::shell
