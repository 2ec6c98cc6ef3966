#pragma once
// A launcher's settings file given new game arguments: read again, a copy of
// it as it was kept in the installer's backups folder (a folder of its own
// kind, never listed as a backup of a data root) and made durable, the one
// value changed in the file's own text, and the result, verified, put in
// place by one rename and made durable before success is reported. After
// any failure the file holds its old bytes, after success the new ones; at
// no moment is it missing, and once it holds the new ones the copy is kept.

#include <string>
#include <string_view>

#include "base/error.h"
#include "core/game/launcher.h"

namespace qm {

// The name of the folder kind in backups, after its time stamp.
inline constexpr std::string_view kLauncherSettingsCopyKind = "_LauncherSettings";

struct LauncherSettingsChange {
    Launcher Kind = Launcher::BattleNet;
    std::string File;           // absolute
    std::string ArgumentsRead;  // what the file held when the player was asked
    std::string Arguments;      // what it holds after
};

// The copy's path on success; refused when the file no longer holds ArgumentsRead.
// A temporary file left beside the file by a change that was cut off is removed.
Result<std::string> ChangeLauncherSettings(std::string_view installerFolder, const LauncherSettingsChange& change);

}  // namespace qm
