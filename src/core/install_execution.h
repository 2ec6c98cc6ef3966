#pragma once
// Carrying out a confirmed plan: the target re-checked, room on both volumes,
// a backup of every planned path, the writes, and a rollback from that
// backup when a write fails.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"
#include "core/held_path.h"
#include "core/install_plan.h"

namespace qm {

// Room kept free on a volume beyond what a backup or an install needs.
inline constexpr uint64_t kFreeSpaceMargin = 33554432;  // 32 MiB

// The backup folder comes back with an error too, whenever a backup was made.
struct InstallResult {
    std::string BackupFolder;
    Error err;
    // After a success: the installer's own files that could not be removed
    // (a fallback file, the record); the next start clears them.
    std::vector<std::string> LeftBehind = {};
};

InstallResult ExecuteInstall(std::string_view backupRoot, const InstallPlan& plan);

Error checkDiskSpace(std::string_view backupRoot, const InstallPlan& plan);

// Bytes available to this user on the folder's volume (quotas respected).
Result<uint64_t> freeSpace(std::string_view folder);

// Room for needed bytes and the margin on the volume of path (its nearest
// existing folder): tooLittle when there is not, the query's error (behind
// queryFailed when given) when the volume cannot tell.
Error checkRoom(std::string_view path, uint64_t needed, const char* tooLittle, const char* queryFailed = nullptr);

// Sum of the sizes of the files that exist at rels under root; refused or
// missing paths add nothing.
uint64_t existingBytes(std::string_view root, const std::vector<std::string>& rels);

}  // namespace qm
