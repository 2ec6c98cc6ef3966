#pragma once
// A launcher's settings file in its own %APPDATA% folder beside the
// installer folder, and what must hold after a change of it was cut off or
// killed at any moment: the power-cut and kill tests judge by the same rules.

#include <string>

#include "core/files/file_write.h"
#include "core/operations/launcher_settings_change.h"
#include "support/install_fixture.h"
#include "support/outcome_checks.h"
#include "support/temp_dir.h"

namespace qm::test {

inline const std::string kSettingsBefore =
    "{\n  \"Games\": {\"osi\": {\"AdditionalLaunchArguments\": \"-ns\"}},\n  \"Client\": {}\n}\n";
inline const std::string kSettingsAfter =
    "{\n  \"Games\": {\"osi\": {\"AdditionalLaunchArguments\": \"-ns -mod Talvrin\"}},\n  \"Client\": {}\n}\n";
inline const std::string kArgumentsBefore = "-ns", kArgumentsAfter = "-ns -mod Talvrin";

struct LauncherSettingsFixture {
    TempDir dir;
    std::string installer = dir / "installer";
    std::string appdata = dir / "appdata";
    std::string file = dir / "appdata/Battle.net/Battle.net.config";

    LauncherSettingsFixture() {
        makeDirs(installer);
        writeFile(file, kSettingsBefore);
    }
    LauncherSettingsChange change() const {
        return {Launcher::BattleNet, file, kArgumentsBefore, kArgumentsAfter};
    }
    // Every file beside the settings file, and every file below the
    // installer folder (the copies), by path relative to their folder.
    Files besideSettings() const { return InstallFixture::files(dir / "appdata/Battle.net"); }
    Files installerFiles() const { return InstallFixture::files(installer); }
    // A problem's text with the test's folder left out, so that the same
    // problem met at many moments is told once.
    std::string shortened(std::string text) const {
        for (size_t at; (at = text.find(dir.path())) != std::string::npos;) text.replace(at, dir.path().size(), "...");
        return text;
    }
};

// What an interrupted change may leave: the settings file with its bytes
// before or after and nothing beside it but the temporary file and the
// second name that a later change removes; every copy in backups the bytes before; and with the bytes
// after, a copy of those before. An empty text when all holds.
inline std::string interruptedChangeProblem(const LauncherSettingsFixture& f) {
    const Files beside = f.besideSettings();
    auto it = beside.find("Battle.net.config");
    if (it == beside.end()) return "the settings file is missing";
    if (it->second != kSettingsBefore && it->second != kSettingsAfter) return "the settings file holds other bytes";
    for (const auto& [rel, bytes] : beside) {
        if (rel != "Battle.net.config" && rel != "Battle.net.config" + std::string(kInstallerTmpSuffix) &&
            rel != "Battle.net.config" + std::string(kReplacedSuffix)) {
            return "beside the settings file lies " + rel;
        }
    }
    bool copied = false;
    for (const auto& [rel, bytes] : withoutLeftovers(f.installerFiles())) {
        if (bytes != kSettingsBefore) return "the copy " + rel + " is not the settings before";
        copied = true;
    }
    if (it->second == kSettingsAfter && !copied) return "the settings changed, and no copy of them before is kept";
    return "";
}

// What a change that was reported done must leave: the bytes after, the
// copy it named with the bytes before, and nothing left over anywhere.
inline std::string doneChangeProblem(const LauncherSettingsFixture& f, const Result<std::string>& done) {
    if (done.error()) return "the change failed without a cut: " + done.error().message();
    if (readFile(f.file) != kSettingsAfter) return "the settings file does not hold the new bytes";
    if (readFile(done.value()) != kSettingsBefore) return "the copy named does not hold the settings before";
    if (f.besideSettings().size() != 1) return "something is left beside the settings file";
    std::vector<std::string> leftovers;
    (void)withoutLeftovers(f.installerFiles(), &leftovers);
    if (!leftovers.empty()) return "a temporary copy is left: " + leftovers.front();
    return "";
}

// The player's next press, from whatever the file holds now: it must
// succeed, a leftover temporary file notwithstanding, and leave nothing
// beside the settings file.
inline std::string nextChangeProblem(const LauncherSettingsFixture& f) {
    const bool changed = readFile(f.file) == kSettingsAfter;
    const LauncherSettingsChange next{Launcher::BattleNet, f.file,
                                      changed ? kArgumentsAfter : kArgumentsBefore,
                                      changed ? kArgumentsBefore : kArgumentsAfter};
    const auto done = ChangeLauncherSettings(f.installer, next);
    if (done.error()) return "the next change fails: " + done.error().message();
    if (readFile(f.file) != (changed ? kSettingsBefore : kSettingsAfter)) return "the next change did not take";
    if (f.besideSettings().size() != 1) return "the next change leaves something beside the settings file";
    return "";
}

}  // namespace qm::test
