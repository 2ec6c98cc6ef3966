#include "core/operations/restore.h"

#include <deque>

#include "base/path_lexical.h"
#include "core/files/file_write.h"
#include "core/files/paths.h"
#include "core/operations/backup_store.h"
#include "core/operations/journal.h"
#include "core/payload/mod_info.h"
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

uint64_t restoredBytes(const std::vector<BackupEntry>& entries) {
    uint64_t total = 0;
    for (const BackupEntry& e : entries) {
        if (e.Existed && e.Size > 0) total += static_cast<uint64_t>(e.Size);
    }
    return total;
}

// The chosen backup as steps: its copies written back, files it recorded as
// absent removed. The copies' bytes are read into copies, which the steps view.
Error stepsFromBackup(const std::string& copiesFolder, const std::vector<BackupEntry>& entries,
                      std::deque<std::string>& copies, std::vector<Step>& steps) {
    for (const BackupEntry& e : entries) {
        if (!e.Existed) {
            steps.push_back({Step::Kind::Remove, e.Path, {}, {}});
            continue;
        }
        auto copy = safeJoin(copiesFolder, e.Path);
        if (!copy.ok()) return copy.err;
        auto bytes = readHeld(copiesFolder, copy.value);
        if (!bytes.ok()) return bytes.err;
        copies.push_back(std::move(bytes.value));
        steps.push_back({Step::Kind::Write, e.Path, copies.back(), e.SHA256});
    }
    return Error();
}

}  // namespace

Error checkRestoreDiskSpace(std::string_view backupRoot, std::string_view dataRoot, const BackupManifest& manifest) {
    const uint64_t existing = existingBytes(dataRoot, entryPaths(manifest.Entries)) +
                              existingBytes(modFolderOf(dataRoot), entryPaths(manifest.ModFolderEntries));
    const uint64_t restored = restoredBytes(manifest.Entries) + restoredBytes(manifest.ModFolderEntries);
    return checkBothVolumes(backupRoot, dataRoot, existing, restored, kRestoreTexts.room);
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
    // The room is checked on the recorded sizes before a copy is read.
    if (Error e = checkRestoreDiskSpace(backupRoot, absData.value, manifest.value)) return {{}, e};

    GuardedChange change;
    change.Operation = kOperationRestore;
    change.BackupKind = kKindBeforeRestore;
    change.DataRoot = absData.value;
    change.Record = record;
    std::deque<std::string> copies;  // growing it keeps every copy where the steps see it
    const auto& m = manifest.value;
    if (Error e = stepsFromBackup(joinPath(chosen.value, kBackupFilesFolder, kNativeStyle), m.Entries, copies, change.Steps)) {
        return {{}, e};
    }
    if (Error e = stepsFromBackup(joinPath(chosen.value, kBackupModFolderFilesFolder, kNativeStyle), m.ModFolderEntries,
                                  copies, change.ModFolderSteps)) {
        return {{}, e};
    }
    return RunGuardedChange(backupRoot, change, kRestoreTexts);
}

}  // namespace qm
