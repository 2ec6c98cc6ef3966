/*
 * Turns an install plan into a GuardedChange for the shared guarded runner, so the separate room
 * check and the install itself count the same steps.
 */
#include "core/operations/install_execution.h"

#include "core/operations/backup_store.h"
#include "core/operations/journal.h"

namespace qm {

namespace {

constexpr OperationTexts kInstallTexts{
    .changedBefore = "target changed after preflight; installation stopped",
    .changedDuringBackup = "target changed during backup; no files were written",
    .room = kPlannedChangeRoomTexts,
    .rolledBack = "install failed and was rolled back: %w",
    .rollbackFailed = "install failed: %v; rollback also failed: %v",
};

std::vector<Step> writeSteps(const std::vector<WriteOp>& writes) {
    std::vector<Step> steps;
    steps.reserve(writes.size());
    // Plan order is kept; the fingerprint is empty for merged overlays and filled for marker files
    // checked against the payload.
    for (const WriteOp& w : writes) steps.push_back(writeStep(w.Rel, w.Data, w.Fingerprint));
    return steps;
}

// Record keeps its default, Own, so the install opens and closes its own operation record.
GuardedChange changeOf(const InstallPlan& plan) {
    GuardedChange change;
    change.Operation = kOperationInstall;
    change.BackupKind = kKindBeforeInstall;
    change.DataRoot = plan.DataRoot;
    change.Steps = writeSteps(plan.Writes);
    change.ModFolderSteps = writeSteps(plan.ModFolderWrites);
    change.Planned = plan.PreSnapshot;
    change.ModFolderPlanned = plan.ModFolderSnapshot;
    return change;
}

}  // namespace

Error checkDiskSpace(std::string_view backupRoot, const InstallPlan& plan) {
    return checkRoomFor(backupRoot, changeOf(plan), kInstallTexts.room);
}

// The runner checks room again itself, so calling checkDiskSpace first is not required.
InstallResult ExecuteInstall(std::string_view backupRoot, const InstallPlan& plan) {
    return RunGuardedChange(backupRoot, changeOf(plan), kInstallTexts);
}

}  // namespace qm
