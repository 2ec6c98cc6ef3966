#include "main_windows/window/window_controls.h"

#include <mutex>

#include "main_windows/window/controls.h"
#include "app/launcher_view.h"
#include "main_windows/window/shell_constants.h"
#include "main_windows/window/status_line.h"
#include "app/target_model.h"
#include "main_windows/flows/ui_state.h"
#include "main_windows/window/window_focus.h"
#include "main_windows/window/window_state.h"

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
    const bool optionWanted = playable && view.settingsRead && view.option.State != ModOptionState::Present;
    // A press that would only be refused is no press: off, and the line says why.
    const std::string off = playable ? launcherButtonsOffLine(view, app().aboveThePlayer, app().inTemporaryFolder, optionWanted)
                                     : std::string();
    const bool playRefused = launcherBlock(view, app().aboveThePlayer) != LauncherBlock::None;
    switchControl(kPlayButton, idle && playable && !playRefused);
    switchControl(kLaunchOptionButton, idle && optionWanted && off.empty());
    // Without its settings nothing is known of the launcher's arguments.
    std::string launchLine = modThere && view.settingsFound ? launchOptionLine(view, off.empty()) : std::string();
    if (!off.empty()) launchLine += (launchLine.empty() ? "" : "\n") + off;
    setStatusNote(StatusNote::LaunchOption, launchLine);
    setStatusNote(StatusNote::Target, idle ? targetStatusLine(m, ready) : std::string());
    // A control that stays off hands the focus on.
    settleFocus();
}

}  // namespace qm::shell
