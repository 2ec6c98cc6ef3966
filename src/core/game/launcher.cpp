/*
 * Pairs the two launchers with the functions that read and change their settings text, so a caller
 * works through one LauncherDescription. The descriptions are constants, so the references handed
 * out stay valid for the whole run.
 */
#include "core/game/launcher.h"

#include "core/game/battle_net_settings.h"
#include "core/game/steam_settings.h"

namespace qm {

namespace {

constexpr LauncherDescription kBattleNet{
    .Kind = Launcher::BattleNet,
    .Name = "Battle.net",
    .ProcessName = "Battle.net.exe",
    .SettingsLimit = kLauncherSettingsLimit,
    .ArgumentsIn = battleNetArguments,
    .SettingsWith = battleNetConfigWith,
    .StartsTheGame = false,
    .ExpandsPercent = false,
};

constexpr LauncherDescription kSteam{
    .Kind = Launcher::Steam,
    .Name = "Steam",
    .ProcessName = "steam.exe",
    .SettingsLimit = kLauncherSettingsLimit,
    .ArgumentsIn = steamLaunchOptions,
    .SettingsWith = steamConfigWith,
    .StartsTheGame = true,
    .ExpandsPercent = true,
};

}  // namespace

const LauncherDescription& launcherOf(Launcher launcher) {
    switch (launcher) {
        case Launcher::Steam: return kSteam;
        // Leaving the switch gives any value other than Steam the Battle.net entry.
        case Launcher::BattleNet: break;
    }
    return kBattleNet;
}

}  // namespace qm
