#include "core/install_execution.h"

#include "base/path_lexical.h"
#include "core/backup_store.h"
#include "core/file_write.h"
#include "core/held_path.h"
#include "core/journal.h"
#include "core/mod_info.h"
#include "core/ordered_work.h"
#include "core/recovery.h"
#include "core/paths.h"
#include "platform/platform.h"

namespace qm {

Result<uint64_t> freeSpace(std::string_view folder) { return os::freeSpace(folder); }

Error checkRoom(std::string_view path, uint64_t needed, const char* tooLittle, const char* queryFailed) {
    auto folder = existingAncestor(path);
    if (!folder.ok()) return folder.err;
    auto free = freeSpace(folder.value);
    if (!free.ok()) return queryFailed != nullptr ? errorf("%s: %w", queryFailed, free.err) : free.err;
    if (free.value < needed + kFreeSpaceMargin) return Error::make(tooLittle);
    return Error();
}

uint64_t existingBytes(std::string_view root, const std::vector<std::string>& rels) {
    uint64_t total = 0;
    for (const std::string& rel : rels) {
        auto path = safeJoin(root, rel);
        if (!path.ok()) continue;
        // A link counts what it points to: that is what the backup copies.
        auto st = os::statFollow(path.value);
        if (st.ok()) total += st.value.size;
    }
    return total;
}

namespace {

Error writeUnder(std::string_view root, const WriteOp& w) {
    auto path = confinedPath(root, w.Rel);
    if (!path.ok()) return path.err;
    return atomicWrite(root, path.value, w.Data);
}

}  // namespace

Error checkDiskSpace(std::string_view backupRoot, const InstallPlan& plan) {
    const uint64_t existing = existingBytes(plan.DataRoot, planRels(plan.Writes)) +
                              existingBytes(modFolderOf(plan.DataRoot), planRels(plan.ModFolderWrites));
    uint64_t incoming = 0;
    for (const WriteOp& w : plan.Writes) incoming += w.Data.size();
    for (const WriteOp& w : plan.ModFolderWrites) incoming += w.Data.size();

    if (Error e = checkRoom(backupRoot, existing, "not enough free space for backup", "backup disk-space check failed")) {
        return e;
    }
    return checkRoom(plan.DataRoot, existing + incoming, "not enough free space on target volume",
                     "target disk-space check failed");
}

InstallResult ExecuteInstall(std::string_view backupRoot, const InstallPlan& plan) {
    if (Error e = VerifyTargetSnapshot(plan)) return {{}, e};
    if (Error e = checkDiskSpace(backupRoot, plan)) return {{}, e};

    BackupResult backup = CreateBackup(backupRoot, plan.DataRoot, kKindBeforeInstall, planRels(plan.Writes),
                                       planRels(plan.ModFolderWrites));
    if (backup.err) return {backup.Folder, backup.err};
    auto same = targetMatchesSnapshot(plan);
    if (!same.ok()) return {backup.Folder, same.err};
    if (!same.value) return {backup.Folder, Error::make("target changed during backup; no files were written")};
    // From the first write on, a crash leaves a record that names the backup.
    const Journal journal = startJournal(kOperationInstall, plan.DataRoot, backup.Folder, planRels(plan.Writes),
                                         planRels(plan.ModFolderWrites));
    if (Error e = writeJournal(backupRoot, journal)) {
        // The record may be in place all the same (a rename done, then an
        // error): nothing was written, so it must not offer an undo.
        (void)removeJournal(backupRoot);
        return {backup.Folder, errorf("operation record could not be written; no files were written: %w", e)};
    }
    const auto ended = [&](InstallResult r) {
        (void)removeJournal(backupRoot);
        return r;
    };

    // Each write ends with a flush that waits on the disk; a few at once let
    // those waits overlap. The first failure in plan order is reported, no
    // write starts after one, and the rollback puts back every file written.
    Error writeErr = runInOrderOfIndex(plan.Writes.size(), kFileThreads,
                                       [&](size_t i) { return writeUnder(plan.DataRoot, plan.Writes[i]); });
    // The game's modinfo.json last: a mod folder without it is one the game ignores.
    for (size_t i = 0; !writeErr && i < plan.ModFolderWrites.size(); ++i) {
        writeErr = writeUnder(modFolderOf(plan.DataRoot), plan.ModFolderWrites[i]);
    }
    if (!writeErr) return {backup.Folder, Error(), closeFinishedOperation(backupRoot, journal)};

    if (Error rollbackErr = rollbackManifest(backup.Folder, backup.Manifest, plan.DataRoot)) {
        return ended({backup.Folder, errorf("install failed: %v; rollback also failed: %v", writeErr, rollbackErr)});
    }
    return ended({backup.Folder, errorf("install failed and was rolled back: %w", writeErr)});
}

}  // namespace qm
