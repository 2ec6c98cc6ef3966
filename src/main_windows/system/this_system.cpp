/*
 * Gathers what a session needs from this process: the installer folder and APPDATA are read at the
 * call, the Steam roots only when steamRoots is invoked.
 */
#include "main_windows/system/this_system.h"

#include "main_windows/system/app_window.h"
#include "main_windows/system/game_discovery.h"
#include "main_windows/system/wine_discovery.h"
#include "platform/wide.h"

namespace qm::shell {

SessionSystem thisSystem() {
    return {.installerFolder = app().installerFolder,
            .appData = os::environmentVariable(L"APPDATA"),
            .steamRoots = [] { return steamRoots(currentWineHost()); }};
}

}  // namespace qm::shell
