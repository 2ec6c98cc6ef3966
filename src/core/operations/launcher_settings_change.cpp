#include "core/operations/launcher_settings_change.h"

#include "base/path_lexical.h"
#include "base/text.h"
#include "core/files/file_write.h"
#include "core/files/held_path.h"
#include "core/game/battle_net_settings.h"
#include "core/game/steam_settings.h"
#include "core/operations/backup_store.h"
#include "core/operations/time_text.h"
#include "platform/platform.h"

namespace qm {

namespace {

std::string join(std::string_view a, std::string_view b) { return joinPath(a, b, kNativeStyle); }

Result<std::string> copyFolder(std::string_view installerFolder) {
    auto now = os::localNow();
    if (!now.ok()) return {{}, now.err};
    const std::string backups = join(installerFolder, kBackupsFolder);
    const std::string stamp = backupStamp(now.value) + std::string(kLauncherSettingsCopyKind);
    for (int n = 1; n <= 100; ++n) {
        const std::string folder = join(backups, n == 1 ? stamp : formatf("%s_%d", stamp, n));
        auto st = os::stat(folder);
        if (!st.ok() && st.err.isNotFound()) return {folder, Error()};
        if (!st.ok()) return {{}, st.err};
    }
    return {{}, Error::make("no free name for the settings copy")};
}

}  // namespace

Result<std::string> ChangeLauncherSettings(std::string_view installerFolder, const LauncherSettingsChange& c) {
    const std::string folder = parentPath(c.File, kNativeStyle);
    auto text = readHeld(folder, c.File);
    if (!text.ok()) return {{}, text.err};
    if (text.value.size() > kLauncherSettingsLimit) return {{}, Error::make("launcher settings file is too large")};
    const bool steam = c.Kind == LauncherSettingsKind::Steam;
    const std::optional<std::string> now = steam ? steamLaunchOptions(text.value) : battleNetArguments(text.value);
    if (now.value_or("") != c.ArgumentsRead) {
        return {{}, Error::make("launcher settings changed since they were read; press again")};
    }
    auto edited = steam ? steamConfigWith(text.value, c.Arguments) : battleNetConfigWith(text.value, c.Arguments);
    if (!edited.ok()) return {{}, edited.err};
    auto copyAt = copyFolder(installerFolder);
    if (!copyAt.ok()) return {{}, copyAt.err};
    const size_t cut = c.File.find_last_of("\\/");
    const std::string copy = join(copyAt.value, cut == std::string::npos ? c.File : c.File.substr(cut + 1));
    // The copy is whole and verified before the file is touched.
    if (Error e = atomicWrite(installerFolder, copy, text.value)) return {{}, e};
    if (Error e = atomicWrite(folder, c.File, edited.value)) return {{}, e};
    return {copy, Error()};
}

}  // namespace qm
