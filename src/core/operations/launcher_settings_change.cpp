#include "core/operations/launcher_settings_change.h"

#include "base/path_lexical.h"
#include "base/text.h"
#include "core/files/file_write.h"
#include "core/files/held_path.h"
#include "core/operations/backup_store.h"
#include "core/operations/time_text.h"
#include "platform/platform.h"

namespace qm {

namespace {

// The name of a folder for the copy in backups that no earlier copy has.
Result<std::string> copyFolderName(const std::string& backups) {
    auto now = os::localNow();
    if (!now.ok()) return now.error();
    const std::string stamp = backupStamp(now.value()) + std::string(kLauncherSettingsCopyKind);
    for (int n = 1; n <= 100; ++n) {
        std::string name = n == 1 ? stamp : formatf("%s_%d", stamp, n);
        auto st = os::stat(joinPath(backups, name, kNativeStyle));
        if (!st.ok() && st.error().isNotFound()) return name;
        if (!st.ok()) return st.error();
    }
    return Error::make("no free name for the settings copy");
}

// Writes the copy, verified, and forces it and every folder entry on its way
// (the new copy folder, backups, and the installer folder for a new backups)
// to the disk: the settings file is touched only once the copy would
// survive a power cut.
Result<std::string> keepCopy(std::string_view installerFolder, const std::string& fileName, std::string_view bytes) {
    const std::string backups = joinPath(installerFolder, kBackupsFolder, kNativeStyle);
    auto folder = copyFolderName(backups);
    if (!folder.ok()) return folder.error();
    const std::string copy = joinPath({backups, folder.value(), fileName}, kNativeStyle);
    if (Error e = atomicWrite(installerFolder, copy, bytes)) return e;
    const std::string rel = std::string(kBackupsFolder) + "/" + folder.value() + "/" + fileName;
    if (Error e = flushFoldersOf(installerFolder, {rel})) return e;
    return copy;
}

}  // namespace

Result<std::string> ChangeLauncherSettings(std::string_view installerFolder, const LauncherSettingsChange& c) {
    const std::string folder = parentPath(c.File, kNativeStyle);
    const LauncherDescription& launcher = launcherOf(c.Kind);
    auto text = readHeldInItsFolder(c.File, launcher.SettingsLimit);
    if (!text.ok()) return text.error();
    if (launcher.ArgumentsIn(text.value()).value_or("") != c.ArgumentsRead) {
        return Error::make("launcher settings changed since they were read; press again");
    }
    auto edited = launcher.SettingsWith(text.value(), c.Arguments);
    if (!edited.ok()) return edited.error();
    auto copy = keepCopy(installerFolder, std::string(lastElement(c.File)), text.value());
    if (!copy.ok()) return copy.error();
    // The launcher reads its file at any moment and writes its defaults when
    // the name is missing: one rename replaces it, never leaving it empty.
    if (Error e = replaceFileDurably(folder, c.File, edited.value(), text.value())) {
        return errorf("%w; the settings as they were are kept at %s", e, copy.value());
    }
    return copy;
}

}  // namespace qm
