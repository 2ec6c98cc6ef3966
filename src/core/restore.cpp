/*
 * Puts the files a chosen backup records back under a data root, in a fixed order that keeps a way
 * back at each step. The chosen folder, its manifest, the data root and the free space are checked
 * first. Then the current state of the same paths is backed up, a journal naming that new backup
 * is written, and only then does rollbackManifest change files. If applying fails, the same
 * function runs again with the new backup's manifest.
 */
#include "core/restore.h"

#include "base/path_lexical.h"
#include "core/backup_store.h"
#include "core/install_execution.h"
#include "core/journal.h"
#include "core/mod_info.h"
#include "core/paths.h"
#include "core/recovery.h"
#include "platform/platform.h"

namespace qm {

namespace {

// An entry that did not exist adds nothing, and Size is tested before the cast because a negative
// one would become a huge unsigned number. Entries of 100 bytes, absent, and 50 bytes give 150.
uint64_t restoredBytes(const std::vector<BackupEntry>& entries) {
    uint64_t total = 0;
    for (const BackupEntry& e : entries) {
        if (e.Existed && e.Size > 0) total += static_cast<uint64_t>(e.Size);
    }
    return total;
}

}  // namespace

// The backup side is asked for the bytes now on disk, the target side for those plus the restored
// ones, with nothing taken off for files that get replaced. With 300 MB present and 200 MB in the
// backup, the checks ask for 300 and 500.
Error checkRestoreDiskSpace(std::string_view backupRoot, std::string_view dataRoot, const BackupManifest& manifest) {
    const uint64_t existing = existingBytes(dataRoot, entryPaths(manifest.Entries)) +
                              existingBytes(modFolderOf(dataRoot), entryPaths(manifest.ModFolderEntries));
    const uint64_t restored = restoredBytes(manifest.Entries) + restoredBytes(manifest.ModFolderEntries);

    if (Error e = checkRoom(backupRoot, existing, "not enough free space for BeforeRestore backup")) return e;
    return checkRoom(dataRoot, existing + restored, "not enough free space on target volume for restore");
}

RestoreResult RestoreBackup(std::string_view backupRoot, std::string_view dataRoot, std::string_view chosenFolder,
                            RecordUse record) {
    auto chosen = os::fullPath(chosenFolder);
    // The full path, not the text as given, is tested and used from here on.
    if (!chosen.ok() || !isInsideBackups(backupRoot, chosen.value)) {
        return {{}, Error::make("backup folder is outside installer backups")};
    }
    auto manifest = readValidateManifest(chosen.value, true);
    if (!manifest.ok()) return {{}, manifest.err};
    auto absData = os::fullPath(dataRoot);
    if (!absData.ok()) return {{}, absData.err};
    // The manifest's entries belong to the root they were recorded from, so another root is
    // refused before anything is written.
    if (!samePath(absData.value, manifest.value.DataRoot)) {
        return {{}, Error::make("backup dataRoot does not match selected target")};
    }
    if (Error e = checkRestoreDiskSpace(backupRoot, absData.value, manifest.value)) return {{}, e};

    // Covers exactly the paths of the chosen manifest, so that rolling back to it undoes whatever
    // the restore touched.
    BackupResult before = CreateBackup(backupRoot, absData.value, kKindBeforeRestore, entryPaths(manifest.value.Entries),
                                       entryPaths(manifest.value.ModFolderEntries));
    if (before.err) return {before.Folder, before.err};
    // Made after the backup because it names that folder, and written before the first file
    // changes so that a cut-off restore can be found.
    const Journal journal = startJournal(kOperationRestore, absData.value, before.Folder,
                                         entryPaths(manifest.value.Entries), entryPaths(manifest.value.ModFolderEntries));
    if (record == RecordUse::Own) {
        if (Error e = writeJournal(backupRoot, journal)) {
            // The record may be in place all the same (a rename done, then an
            // error): nothing was written, so it must not offer an undo.
            (void)removeJournal(backupRoot);
            return {before.Folder, errorf("operation record could not be written; no files were written: %w", e)};
        }
    }
    // Both failure exits below pass through here, so an own record does not outlive the call; one
    // kept for the caller is left alone.
    const auto ended = [&](RestoreResult r) {
        if (record == RecordUse::Own) (void)removeJournal(backupRoot);
        return r;
    };
    Error restoreErr = rollbackManifest(chosen.value, manifest.value, absData.value);
    if (!restoreErr) {
        // The record belongs to the caller, who still needs it, so nothing is closed here.
        if (record == RecordUse::KeepExisting) return {before.Folder, Error(), {}};
        return {before.Folder, Error(), closeFinishedOperation(backupRoot, journal)};
    }
    if (Error recoveryErr = rollbackManifest(before.Folder, before.Manifest, absData.value)) {
        return ended({before.Folder, errorf("restore failed: %v; recovery failed: %v", restoreErr, recoveryErr)});
    }
    return ended({before.Folder, errorf("restore failed and was recovered: %w", restoreErr)});
}

}  // namespace qm
