#include "core/operations/install_execution.h"

#include "core/operations/backup_store.h"
#include "core/operations/journal.h"
#include "core/payload/mod_info.h"

namespace qm {

namespace {

constexpr OperationTexts kInstallTexts{
    "target changed after preflight; installation stopped",
    "target changed during backup; no files were written",
    {"not enough free space for backup", "backup disk-space check failed", "not enough free space on target volume",
     "target disk-space check failed"},
    "install failed and was rolled back: %w",
    "install failed: %v; rollback also failed: %v",
};

std::vector<Step> writeSteps(const std::vector<WriteOp>& writes) {
    std::vector<Step> steps;
    steps.reserve(writes.size());
    for (const WriteOp& w : writes) steps.push_back({Step::Kind::Write, w.Rel, w.Data, {}});
    return steps;
}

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
    const uint64_t existing = existingBytes(plan.DataRoot, planRels(plan.Writes)) +
                              existingBytes(modFolderOf(plan.DataRoot), planRels(plan.ModFolderWrites));
    uint64_t incoming = 0;
    for (const auto* writes : {&plan.Writes, &plan.ModFolderWrites}) {
        for (const WriteOp& w : *writes) incoming += w.Data.size();
    }
    return checkBothVolumes(backupRoot, plan.DataRoot, existing, incoming, kInstallTexts.room);
}

InstallResult ExecuteInstall(std::string_view backupRoot, const InstallPlan& plan) {
    return RunGuardedChange(backupRoot, changeOf(plan), kInstallTexts);
}

}  // namespace qm
