#include "core/install_execution.h"

#include "core/backup_store.h"
#include "core/file_write.h"
#include "core/ordered_work.h"
#include "core/path_lexical.h"
#include "core/paths.h"
#include "platform/platform.h"

namespace qm {

Result<std::string> existingAncestor(std::string_view path) {
    auto abs = os::fullPath(path);
    std::string level = abs.ok() ? abs.value : std::string(path);
    for (;;) {
        auto st = os::statFollow(level);
        if (st.ok() && st.value.isDir) return {level, Error()};
        std::string parent = parentPath(level, kNativeStyle);
        if (parent == level) return {{}, Error::make("no existing ancestor for disk check")};
        level = std::move(parent);
    }
}

Result<uint64_t> freeSpace(std::string_view folder) { return os::freeSpace(folder); }

uint64_t existingBytes(std::string_view root, const std::vector<std::string>& rels) {
    uint64_t total = 0;
    for (const std::string& rel : rels) {
        auto path = safeJoin(root, rel);
        if (!path.ok()) continue;
        auto st = os::stat(path.value);
        if (st.ok()) total += st.value.size;
    }
    return total;
}

namespace {

std::vector<std::string> planRels(const InstallPlan& plan) {
    std::vector<std::string> rels;
    rels.reserve(plan.Writes.size());
    for (const WriteOp& w : plan.Writes) rels.push_back(w.Rel);
    return rels;
}

}  // namespace

Error checkDiskSpace(std::string_view backupRoot, const InstallPlan& plan) {
    const uint64_t existing = existingBytes(plan.DataRoot, planRels(plan));
    uint64_t incoming = 0;
    for (const WriteOp& w : plan.Writes) incoming += w.Data.size();

    auto backupFolder = existingAncestor(backupRoot);
    if (!backupFolder.ok()) return backupFolder.err;
    auto backupFree = freeSpace(backupFolder.value);
    if (!backupFree.ok()) return errorf("backup disk-space check failed: %w", backupFree.err);
    if (backupFree.value < existing + kFreeSpaceMargin) return Error::make("not enough free space for backup");

    auto targetFolder = existingAncestor(plan.DataRoot);
    if (!targetFolder.ok()) return targetFolder.err;
    auto targetFree = freeSpace(targetFolder.value);
    if (!targetFree.ok()) return errorf("target disk-space check failed: %w", targetFree.err);
    if (targetFree.value < existing + incoming + kFreeSpaceMargin) {
        return Error::make("not enough free space on target volume");
    }
    return Error();
}

InstallResult ExecuteInstall(std::string_view backupRoot, const InstallPlan& plan) {
    if (Error e = VerifyTargetSnapshot(plan)) return {{}, e};
    if (Error e = checkDiskSpace(backupRoot, plan)) return {{}, e};

    BackupResult backup = CreateBackup(backupRoot, plan.DataRoot, kKindBeforeInstall, planRels(plan));
    if (backup.err) return {backup.Folder, backup.err};
    auto now = snapshot(plan.DataRoot, allOutputPaths());
    if (!now.ok()) return {backup.Folder, now.err};
    if (!compareSnapshot(plan.PreSnapshot, now.value)) {
        return {backup.Folder, Error::make("target changed during backup; no files were written")};
    }

    // Each write ends with a flush that waits on the disk; a few at once let
    // those waits overlap. The first failure in plan order is reported, no
    // write starts after one, and the rollback puts back every file written.
    Error writeErr = runInOrderOfIndex(plan.Writes.size(), kFileThreads, [&](size_t i) {
        const WriteOp& w = plan.Writes[i];
        auto path = safeJoin(plan.DataRoot, w.Rel);
        if (!path.ok()) return path.err;
        if (Error e = rejectUnsafePath(plan.DataRoot, path.value)) return e;
        return atomicWrite(path.value, w.Data);
    });
    if (!writeErr) return {backup.Folder, Error()};

    if (Error rollbackErr = rollbackManifest(backup.Folder, backup.Manifest, plan.DataRoot)) {
        return {backup.Folder, errorf("install failed: %v; rollback also failed: %v", writeErr, rollbackErr)};
    }
    return {backup.Folder, errorf("install failed and was rolled back: %w", writeErr)};
}

}  // namespace qm
