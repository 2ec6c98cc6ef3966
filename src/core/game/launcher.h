#pragma once
// The launchers that start the game, each described once: what the window
// calls it, its process, how its settings file is read and changed, and how
// Play reaches the game through it. The window and the settings change look
// a launcher up here instead of choosing between them themselves.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "core/game/launcher_settings_limit.h"

namespace qm {

enum class Launcher { BattleNet, Steam };

struct LauncherDescription {
    Launcher Kind;
    std::string_view Name;         // as the player knows it, in every text that names it
    std::string_view ProcessName;  // its program, which writes its settings back when it exits
    size_t SettingsLimit;          // larger settings files are not read
    // The game's extra arguments in the settings text; nothing when it does not hold them.
    std::optional<std::string> (*ArgumentsIn)(std::string_view settingsText);
    // The settings text holding other arguments, changed in its own text.
    Result<std::string> (*SettingsWith)(std::string_view settingsText, std::string_view arguments);
    // Play asks the launcher to start the game (through the player's account,
    // overlay and Proton); otherwise D2R.exe is started itself.
    bool StartsTheGame;
    // The launcher puts values of its own in place of %...% in the arguments
    // (Steam's %command%), so a mod name holding % would not reach the game.
    bool ExpandsPercent;
};

const LauncherDescription& launcherOf(Launcher launcher);

}  // namespace qm
