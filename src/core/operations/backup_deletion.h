#pragma once
// Backups deleted on the player's request, never on the installer's own
// (their manifests still say neverDeleteAutomatically): each whole or not
// at all. Its folder is first renamed out of <installer>/backups into a
// folder beside it, the rename made durable, then its files are removed.
// What a crash or a power cut leaves there is never listed, and the next
// start or tidying finishes it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "core/operations/backup_store.h"
#include "core/operations/backup_tidy.h"

namespace qm {

// Beside kBackupsFolder, on the same volume, so that the move is a rename.
inline constexpr std::string_view kDeletedBackupsFolder = "backups_deleting";

// The backup folders the operation records beside the installer name (the
// record of one in progress, the mark of a finished one). A record that
// cannot be read might name any backup: an error, and nothing is offered.
Result<std::vector<std::string>> backupsNamedByRecords(std::string_view installerFolder);

// The offer as the disk and the clock stand now.
Result<TidyOffer> currentTidyOffer(std::string_view installerFolder);

struct DeletionResult {
    std::vector<std::string> Deleted;  // gone from the list, in the order deleted
    uint64_t Bytes = 0;                // what they took on disk, as the offer counts it
    std::vector<std::string> Kept;     // offered, but a record written since names them
    Error err;                         // the first failure; no backup after it was touched
};

// Deletes each offered backup that lies in <installer>/backups, reading the
// records again right before each: one that a record names by then stays.
// A deletion cut off before is finished first.
DeletionResult DeleteBackups(std::string_view installerFolder, const std::vector<BackupInfo>& offered);

// Removes what deletions that were cut off left beside the backups.
Error finishBackupDeletions(std::string_view installerFolder);

}  // namespace qm
