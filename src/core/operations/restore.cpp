#include "core/operations/restore.h"

#include "base/path_lexical.h"
#include "core/files/paths.h"
#include "core/payload/mod_info.h"
#include "core/operations/backup_store.h"
#include "core/operations/journal.h"
#include "platform/platform.h"

namespace qm {

namespace {

constexpr OperationTexts kRestoreTexts{
    .changedBefore = "",
    .changedDuringBackup = "",
    .room = {.backupTooLittle = "not enough free space for BeforeRestore backup",
             .targetTooLittle = "not enough free space on target volume for restore"},
    .rolledBack = "restore failed and was recovered: %w",
    .rollbackFailed = "restore failed: %v; recovery failed: %v",
};

// Putting the chosen backup's state back, as one guarded change: its copies
// written back, the files it recorded as absent removed.
GuardedChange restoreChange(std::string_view dataRoot, std::string_view chosenFolder, const BackupManifest& manifest,
                            RecordUse record) {
    GuardedChange change;
    change.Operation = kOperationRestore;
    change.BackupKind = kKindBeforeRestore;
    change.DataRoot = dataRoot;
    change.Record = record;
    ManifestSteps steps = manifestSteps(chosenFolder, manifest);
    change.Steps = std::move(steps.DataRoot);
    change.ModFolderSteps = std::move(steps.ModFolder);
    return change;
}

// A target that no longer exists is made again only by putting back a remove
// that took it away, and only inside the game's mods folder that held it.
Error missingTargetRefused(const std::string& dataRoot, const BackupManifest& manifest) {
    auto st = os::stat(dataRoot);
    if (st.ok() || !st.error().isNotFound()) return Error();
    if (manifest.Kind != kKindBeforeRemove || !isInModFolder(dataRoot)) return Error::make("target folder does not exist");
    const std::string mods = parentPath(parentPath(modFolderOf(dataRoot), kNativeStyle), kNativeStyle);
    auto modsSt = os::stat(mods);
    if (!modsSt.ok() || !modsSt.value().isDir) return Error::make("game mods folder of the removed target does not exist");
    return Error();
}

}  // namespace

// Only the recorded sizes count here, not where the copies lie.
Error checkRestoreDiskSpace(std::string_view backupRoot, std::string_view dataRoot, const BackupManifest& manifest) {
    return checkRoomFor(backupRoot, restoreChange(dataRoot, {}, manifest, RecordUse::Own), kRestoreTexts.room);
}

RestoreResult RestoreBackup(std::string_view backupRoot, std::string_view dataRoot, std::string_view chosenFolder,
                            RecordUse record) {
    auto chosen = os::fullPath(chosenFolder);
    if (!chosen.ok() || !isInsideBackups(backupRoot, chosen.value())) {
        return {.err = Error::make("backup folder is outside installer backups")};
    }
    auto manifest = readValidateManifest(chosen.value(), true);
    if (!manifest.ok()) return {.err = manifest.error()};
    auto absData = os::fullPath(dataRoot);
    if (!absData.ok()) return {.err = absData.error()};
    if (!samePath(absData.value(), manifest.value().DataRoot)) {
        return {.err = Error::make("backup dataRoot does not match selected target")};
    }
    // The undo of an interrupted operation puts back whatever it recorded.
    if (record == RecordUse::Own) {
        if (Error e = missingTargetRefused(absData.value(), manifest.value())) return {.err = e};
    }
    return RunGuardedChange(backupRoot, restoreChange(absData.value(), chosen.value(), manifest.value(), record), kRestoreTexts);
}

}  // namespace qm
