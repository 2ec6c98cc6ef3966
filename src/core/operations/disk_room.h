#pragma once
// Room on a volume: what an operation checks before it backs up and writes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace qm {

// Room kept free on a volume beyond what a backup or an install needs.
inline constexpr uint64_t kFreeSpaceMargin = 33554432;  // 32 MiB

// Bytes available to this user on the folder's volume (quotas respected).
Result<uint64_t> freeSpace(std::string_view folder);

// Room for needed bytes and the margin on the volume of path (its nearest
// existing folder): tooLittle when there is not, the query's error (behind
// queryFailed when given) when the volume cannot tell.
Error checkRoom(std::string_view path, uint64_t needed, const char* tooLittle, const char* queryFailed = nullptr);

// Sum of the sizes of the files that exist at rels under root; refused or
// missing paths add nothing.
uint64_t existingBytes(std::string_view root, const std::vector<std::string>& rels);

// The texts of one operation's two room checks.
struct RoomTexts {
    const char* backupTooLittle;
    const char* backupQueryFailed = nullptr;  // prefix of a failed query, or nullptr for none
    const char* targetTooLittle;
    const char* targetQueryFailed = nullptr;
};

// The room texts of a change planned from the payload, an install or a
// remove; a restore names the backup it makes in its own.
inline constexpr RoomTexts kPlannedChangeRoomTexts{
    .backupTooLittle = "not enough free space for backup",
    .backupQueryFailed = "backup disk-space check failed",
    .targetTooLittle = "not enough free space on target volume",
    .targetQueryFailed = "target disk-space check failed",
};

// The backup volume must hold the existing bytes, the target volume those
// and the incoming ones, each with the margin and each tested on its own:
// on one volume the two needs are not added.
Error checkBothVolumes(std::string_view backupRoot, std::string_view dataRoot, uint64_t existing, uint64_t incoming,
                       const RoomTexts& texts);

}  // namespace qm
