#pragma once
// Undoing an install or restore that a crash or a power loss cut off: the
// installer's own leftovers beside the recorded paths are cleared without
// losing a byte, then the recorded backup is restored, as every restore,
// after a backup of the current state.

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "core/operations/journal.h"

namespace qm {

struct RecoveryResult {
    std::string BackupFolder;  // the BeforeRestore backup made by the restore, when it got that far
    // Fallback files whose bytes are in no backup and not beside them: kept,
    // and the recovery stopped before changing anything.
    std::vector<std::string> Kept;
    Error err;
    // After a success: the installer's own files that could not be removed;
    // the next start clears them.
    std::vector<std::string> LeftBehind = {};
};

// Brings the recorded data root back to the state before the interrupted
// operation and removes the record; on failure the record stays, so that
// the next start offers the recovery again.
RecoveryResult RecoverInterrupted(std::string_view installerFolder, const Journal& journal);

}  // namespace qm
