/*
 * Gathers the window's state into one SessionState, has decideControls derive every decision from
 * it, then applies them to the controls and the status notes. Nothing is remembered between calls,
 * so a change of state shows only after another call. Focus is settled last, when the controls
 * have their new states.
 */
#include "main_windows/window/window_controls.h"

#include <mutex>

#include "app/control_decisions.h"
#include "main_windows/window/controls.h"
#include "main_windows/window/shell_constants.h"
#include "main_windows/window/status_line.h"
#include "main_windows/window/ui_state.h"
#include "main_windows/window/window_focus.h"
#include "main_windows/window/window_state.h"

namespace qm::shell {

void refreshControls() {
    const WindowState& w = windowState();
    SessionState s{.busy = w.busy,
                   .target = w.target,
                   .aboveThePlayer = app().aboveThePlayer,
                   .inTemporaryFolder = app().inTemporaryFolder,
                   .underWine = app().underWine};
    {
        // Released before the window calls below: they can run handlers on this thread, which must
        // not lock the same mutex twice.
        std::lock_guard lock(uiMutex());
        s.sourceReady = uiState().sourceReady;
    }
    // Index 0 is a valid choice; only the negative CB_ERR means none.
    s.backupChosen = comboSel(kBackupList) >= 0;
    s.listing = w.listing.running();
    const ControlDecisions d = decideControls(s);
    for (int id : {kTargetField, kBrowseButton, kFirstInstallBox, kInspectButton}) switchControl(id, d.idleControls);
    switchControl(kRefreshButton, d.refresh);
    for (size_t i = 0; i < kShrineCount; ++i) {
        switchControl(captionBox(i), d.idleControls);
        switchControl(bonusBox(i), d.idleControls);
    }
    switchControl(kRestoreButton, d.restore);
    switchControl(kTidyButton, d.tidyBackups);
    switchControl(kInstallButton, d.install);
    switchControl(kRemoveButton, d.remove);
    switchControl(kPlayButton, d.play);
    switchControl(kLaunchOptionButton, d.launchOption);
    // Set even when empty, so that a line that no longer holds disappears.
    setStatusNote(StatusNote::LaunchOption, d.launchLine);
    setStatusNote(StatusNote::Target, d.targetLine);
    // A control that stays off hands the focus on.
    settleFocus();
}

}  // namespace qm::shell
