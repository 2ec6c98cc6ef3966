#pragma once
// Restore: put a data root back into the state a chosen backup recorded,
// after backing up the current state, and recover from that new backup when
// applying fails.

#include <string_view>

#include "base/error.h"
#include "core/operations/backup_manifest.h"
#include "core/operations/guarded_operation.h"

namespace qm {

// The "BeforeRestore" backup folder comes back with an error too, whenever it was made.
using RestoreResult = OperationOutcome;

// record: the restore's own record (naming its BeforeRestore backup), or the
// one already there when it undoes an interrupted operation.
RestoreResult RestoreBackup(std::string_view backupRoot, std::string_view dataRoot, std::string_view chosenFolder,
                            RecordUse record = RecordUse::Own);

Error checkRestoreDiskSpace(std::string_view backupRoot, std::string_view dataRoot, const BackupManifest& manifest);

}  // namespace qm
