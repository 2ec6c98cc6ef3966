#pragma once
// Restore: put a data root back into the state a chosen backup recorded,
// after backing up the current state, and recover from that new backup when
// applying fails.

#include <string>
#include <string_view>

#include "base/error.h"
#include "core/backup_manifest.h"

namespace qm {

// The "BeforeRestore" backup folder comes back with an error too, whenever it was made.
struct RestoreResult {
    std::string BackupFolder;
    Error err;
    // After a success: the installer's own files that could not be removed
    // (a fallback file, the record); the next start clears them.
    std::vector<std::string> LeftBehind = {};
};

// How the restore keeps the operation record beside the installer: its own
// (naming its BeforeRestore backup), or the one already there when it undoes
// an interrupted operation, which it leaves for the caller to remove.
enum class RecordUse { Own, KeepExisting };

RestoreResult RestoreBackup(std::string_view backupRoot, std::string_view dataRoot, std::string_view chosenFolder,
                            RecordUse record = RecordUse::Own);

Error checkRestoreDiskSpace(std::string_view backupRoot, std::string_view dataRoot, const BackupManifest& manifest);

}  // namespace qm
