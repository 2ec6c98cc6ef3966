#include "core/operations/restore.h"

#include "core/files/paths.h"
#include "core/operations/backup_store.h"
#include "core/operations/journal.h"
#include "platform/platform.h"

namespace qm {

namespace {

constexpr OperationTexts kRestoreTexts{
    "",
    "",
    {"not enough free space for BeforeRestore backup", nullptr, "not enough free space on target volume for restore",
     nullptr},
    "restore failed and was recovered: %w",
    "restore failed: %v; recovery failed: %v",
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

}  // namespace

// Only the recorded sizes count here, not where the copies lie.
Error checkRestoreDiskSpace(std::string_view backupRoot, std::string_view dataRoot, const BackupManifest& manifest) {
    return checkRoomFor(backupRoot, restoreChange(dataRoot, {}, manifest, RecordUse::Own), kRestoreTexts.room);
}

RestoreResult RestoreBackup(std::string_view backupRoot, std::string_view dataRoot, std::string_view chosenFolder,
                            RecordUse record) {
    auto chosen = os::fullPath(chosenFolder);
    if (!chosen.ok() || !isInsideBackups(backupRoot, chosen.value)) {
        return {{}, Error::make("backup folder is outside installer backups")};
    }
    auto manifest = readValidateManifest(chosen.value, true);
    if (!manifest.ok()) return {{}, manifest.err};
    auto absData = os::fullPath(dataRoot);
    if (!absData.ok()) return {{}, absData.err};
    if (!samePath(absData.value, manifest.value.DataRoot)) {
        return {{}, Error::make("backup dataRoot does not match selected target")};
    }
    return RunGuardedChange(backupRoot, restoreChange(absData.value, chosen.value, manifest.value, record), kRestoreTexts);
}

}  // namespace qm
