/*
 * Tells whether a volume has room before an operation writes to it. A path is traced to its
 * nearest existing folder, since the target itself may not exist yet, and the free bytes there are
 * compared with the need plus a fixed margin. existingBytes supplies the size of what a backup
 * would copy, and checkBothVolumes applies the comparison to both volumes.
 */
#include "core/operations/disk_room.h"

#include "core/files/held_path.h"
#include "core/files/paths.h"
#include "platform/platform.h"

namespace qm {

Result<uint64_t> freeSpace(std::string_view folder) { return os::freeSpace(folder); }

Error checkRoom(std::string_view path, uint64_t needed, const char* tooLittle, const char* queryFailed) {
    auto folder = existingAncestor(path);
    if (!folder.ok()) return folder.error();
    auto free = freeSpace(folder.value());
    if (!free.ok()) return queryFailed != nullptr ? errorf("%s: %w", queryFailed, free.error()) : free.error();
    // Exactly enough passes: a need of 10 MiB takes 42 MiB free, and one byte less is refused.
    if (free.value() < needed + kFreeSpaceMargin) return Error::make(tooLittle);
    return Error();
}

uint64_t existingBytes(std::string_view root, const std::vector<std::string>& rels) {
    uint64_t total = 0;
    for (const std::string& rel : rels) {
        auto path = safeJoin(root, rel);
        if (!path.ok()) continue;
        // A link counts what it points to: that is what the backup copies.
        auto st = os::statFollow(path.value());
        if (st.ok()) total += st.value().size;
    }
    return total;
}

Error checkBothVolumes(std::string_view backupRoot, std::string_view dataRoot, uint64_t existing, uint64_t incoming,
                       const RoomTexts& texts) {
    // The backup volume is tested first, so its error is the one reported when both are short.
    if (Error e = checkRoom(backupRoot, existing, texts.backupTooLittle, texts.backupQueryFailed)) return e;
    return checkRoom(dataRoot, existing + incoming, texts.targetTooLittle, texts.targetQueryFailed);
}

}  // namespace qm
