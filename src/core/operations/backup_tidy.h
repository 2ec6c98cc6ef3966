#pragma once
// Which backups a tidying offers to delete, on the player's request only: a
// rule over the listed backups, the time now and the backups that pending
// operation records need. Nothing here reads or changes a file.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/operations/backup_store.h"
#include "core/operations/time_text.h"

namespace qm {

inline constexpr int64_t kTidyKeptDays = 30;
inline constexpr size_t kTidyKeptNewest = 20;
// The allocation unit NTFS gives a volume by default: a copy takes whole ones.
inline constexpr uint64_t kTidyClusterBytes = 4096;

struct TidyOffer {
    std::vector<BackupInfo> Offered;  // in the listing's order, newest first
    uint64_t Bytes = 0;               // what deleting them gives back on disk
};

// listed: as ListBackups gives it, newest first. Kept, never offered: each
// target's oldest backup (the state before this mod came there), every
// backup of the last kTidyKeptDays days, the kTidyKeptNewest newest, every
// backup whose time cannot be read and every one a pending record names.
TidyOffer tidyOffer(const std::vector<BackupInfo>& listed, const Instant& now, const std::vector<std::string>& pendingFolders);

// The room a backup's copies take on disk, in whole clusters.
uint64_t backupBytesOnDisk(const BackupManifest& manifest);

}  // namespace qm
