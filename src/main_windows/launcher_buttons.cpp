#include "main_windows/launcher_buttons.h"

#include "main_windows/controls.h"
#include "main_windows/shell_constants.h"
#include "main_windows/status_line.h"
#include "main_windows/window_state.h"

namespace qm::shell {

void enableLauncherButtons(bool idle) {
    const LauncherView& view = windowState().launcher;
    setEnabled(kPlayButton, idle && view.inGame);
    setEnabled(kLaunchOptionButton, idle && view.inGame && view.settingsRead && view.option.State != ModOptionState::Present);
}

void showLauncher(LauncherView view) {
    windowState().launcher = std::move(view);
    setStatusNote(StatusNote::LaunchOption, launchOptionLine(windowState().launcher));
    // While an operation runs the field belongs to it, and so do the buttons.
    enableLauncherButtons(IsWindowEnabled(control(kTargetField)) != FALSE);
}

}  // namespace qm::shell
