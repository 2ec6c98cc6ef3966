#include "core/restore.h"

#include "core/backup_store.h"
#include "core/install_execution.h"
#include "core/mod_info.h"
#include "core/path_lexical.h"
#include "core/paths.h"
#include "platform/platform.h"

namespace qm {

namespace {

std::vector<std::string> entryPaths(const std::vector<BackupEntry>& entries) {
    std::vector<std::string> paths;
    paths.reserve(entries.size());
    for (const BackupEntry& e : entries) paths.push_back(e.Path);
    return paths;
}

uint64_t restoredBytes(const std::vector<BackupEntry>& entries) {
    uint64_t total = 0;
    for (const BackupEntry& e : entries) {
        if (e.Existed && e.Size > 0) total += static_cast<uint64_t>(e.Size);
    }
    return total;
}

// The chosen folder must lie at or below <root>/backups, compared element by
// element without regard to letter case.
bool insideBackups(std::string_view backupRoot, const std::string& chosen) {
    auto backups = os::fullPath(joinPath(backupRoot, kBackupsFolder, kNativeStyle));
    if (!backups.ok()) return false;
    auto rel = relativePath(backups.value, chosen, kNativeStyle);
    return rel.ok() && !leavesBase(rel.value, kNativeStyle);
}

}  // namespace

Error checkRestoreDiskSpace(std::string_view backupRoot, std::string_view dataRoot, const BackupManifest& manifest) {
    const uint64_t existing = existingBytes(dataRoot, entryPaths(manifest.Entries)) +
                              existingBytes(modFolderOf(dataRoot), entryPaths(manifest.ModFolderEntries));
    const uint64_t restored = restoredBytes(manifest.Entries) + restoredBytes(manifest.ModFolderEntries);

    auto backupFolder = existingAncestor(backupRoot);
    if (!backupFolder.ok()) return backupFolder.err;
    auto backupFree = freeSpace(backupFolder.value);
    if (!backupFree.ok()) return backupFree.err;
    if (backupFree.value < existing + kFreeSpaceMargin) return Error::make("not enough free space for BeforeRestore backup");

    auto targetFolder = existingAncestor(dataRoot);
    if (!targetFolder.ok()) return targetFolder.err;
    auto targetFree = freeSpace(targetFolder.value);
    if (!targetFree.ok()) return targetFree.err;
    if (targetFree.value < existing + restored + kFreeSpaceMargin) {
        return Error::make("not enough free space on target volume for restore");
    }
    return Error();
}

RestoreResult RestoreBackup(std::string_view backupRoot, std::string_view dataRoot, std::string_view chosenFolder) {
    auto chosen = os::fullPath(chosenFolder);
    if (!chosen.ok() || !insideBackups(backupRoot, chosen.value)) {
        return {{}, Error::make("backup folder is outside installer backups")};
    }
    auto manifest = readValidateManifest(chosen.value, true);
    if (!manifest.ok()) return {{}, manifest.err};
    auto absData = os::fullPath(dataRoot);
    if (!absData.ok()) return {{}, absData.err};
    if (!samePath(absData.value, manifest.value.DataRoot)) {
        return {{}, Error::make("backup dataRoot does not match selected target")};
    }
    if (Error e = checkRestoreDiskSpace(backupRoot, absData.value, manifest.value)) return {{}, e};

    BackupResult before = CreateBackup(backupRoot, absData.value, kKindBeforeRestore, entryPaths(manifest.value.Entries),
                                       entryPaths(manifest.value.ModFolderEntries));
    if (before.err) return {before.Folder, before.err};
    Error restoreErr = rollbackManifest(chosen.value, manifest.value, absData.value);
    if (!restoreErr) return {before.Folder, Error()};
    if (Error recoveryErr = rollbackManifest(before.Folder, before.Manifest, absData.value)) {
        return {before.Folder, errorf("restore failed: %v; recovery failed: %v", restoreErr, recoveryErr)};
    }
    return {before.Folder, errorf("restore failed and was recovered: %w", restoreErr)};
}

}  // namespace qm
