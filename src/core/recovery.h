#pragma once
// Undoing an install or restore that a crash or a power loss cut off: the
// installer's own leftovers beside the recorded paths are cleared without
// losing a byte, then the recorded backup is restored, as every restore,
// after a backup of the current state.

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "core/journal.h"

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

// Removes the installer's own leftovers beside the recorded files: a
// temporary file always, a fallback file only when its bytes are in a
// complete backup or beside it. Every one is judged before any is removed; a
// fallback file found nowhere else goes to kept and nothing is removed.
Error clearLeftovers(std::string_view installerFolder, const Journal& journal, std::vector<std::string>& kept);

// After an operation that succeeded: removes its fallback files and its
// record. What could not be removed is returned, and the operation is then
// marked finished (kFinishedFile) beside the record it keeps.
std::vector<std::string> closeFinishedOperation(std::string_view installerFolder, const Journal& journal);

// At start and before an operation: a record marked finished is cleared,
// with its leftovers; a stale mark is removed. An error leaves both.
Error settleFinishedOperation(std::string_view installerFolder);

// The record of an interrupted operation, once a finished one's is settled.
// A finished operation's record is never returned: when what it left cannot
// be cleared, present is false and err says why.
JournalRead readInterrupted(std::string_view installerFolder);

// Brings the recorded data root back to the state before the interrupted
// operation and removes the record; on failure the record stays, so that
// the next start offers the recovery again.
RecoveryResult RecoverInterrupted(std::string_view installerFolder, const Journal& journal);

}  // namespace qm
