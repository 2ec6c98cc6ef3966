#include "main_windows/window_controls.h"

#include <mutex>

#include "main_windows/controls.h"
#include "main_windows/shell_constants.h"
#include "main_windows/status_line.h"
#include "main_windows/target_model.h"
#include "main_windows/ui_state.h"
#include "main_windows/window_focus.h"
#include "main_windows/window_state.h"

namespace qm::shell {

void refreshControls() {
    const WindowState& w = windowState();
    const bool idle = !w.busy;
    bool ready;
    {
        std::lock_guard lock(uiMutex());
        ready = uiState().sourceReady;
    }
    for (int id : {kTargetField, kBrowseButton, kFirstInstallBox, kInspectButton, kRefreshButton, kRestoreButton}) {
        switchControl(id, idle);
    }
    for (size_t i = 0; i < kShrineCount; ++i) {
        switchControl(captionBox(i), idle);
        switchControl(bonusBox(i), idle);
    }
    const TargetModel& m = w.target;
    switchControl(kInstallButton, idle && ready && installFindsItsFolder(m));
    // A folder about to be laid out holds no mod to remove.
    switchControl(kRemoveButton, idle && ready && !(m.read && m.firstInstall && !m.dataRoot.empty()));

    // Play and the launch option belong to a mod that is there and that the
    // game loads: a folder about to be laid out, one the mod was taken out
    // of, or one without its modinfo.json has none for -mod to name.
    const bool modThere = m.read && !m.firstInstall && m.holdsMod;
    const LauncherView& view = m.launcher;
    const bool playable = modThere && view.inGame && m.gameLoads;
    switchControl(kPlayButton, idle && playable);
    switchControl(kLaunchOptionButton,
               idle && playable && view.settingsRead && view.option.State != ModOptionState::Present);
    // Without its settings nothing is known of the launcher's arguments.
    setStatusNote(StatusNote::LaunchOption, modThere && view.settingsFound ? launchOptionLine(view) : std::string());
    setStatusNote(StatusNote::Target, idle ? targetStatusLine(m, ready) : std::string());
    // A control that stays off hands the focus on.
    settleFocus();
}

}  // namespace qm::shell
