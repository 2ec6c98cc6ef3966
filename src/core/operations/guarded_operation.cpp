#include "core/operations/guarded_operation.h"

#include "core/files/ordered_work.h"
#include "core/operations/backup_store.h"
#include "core/operations/journal.h"
#include "core/operations/record_lifecycle.h"
#include "core/payload/mod_info.h"

namespace qm {

namespace {

// Each step ends with a flush that waits on the disk; a few at once let
// those waits overlap. The first failure in step order is reported, no step
// starts after one, and the rollback puts back every path.
Error applySteps(const GuardedChange& change, const std::vector<std::string>& rels) {
    if (Error e = runInOrderOfIndex(change.Steps.size(), threadsForPaths(rels),
                                    [&](size_t i) { return applyStep(change.DataRoot, change.Steps[i]); })) {
        return e;
    }
    if (Error e = applyInOrder(modFolderOf(change.DataRoot), change.ModFolderSteps)) return e;
    return makeStepsDurable(change.DataRoot, change.Steps, change.ModFolderSteps);
}

// Whether the target still holds what was planned: the error of the look, or
// changed when it does not. Nothing planned, nothing to check.
Error stillAsPlannedOr(const GuardedChange& change, const char* changed) {
    if (change.Planned.empty() && change.ModFolderPlanned.empty()) return Error();
    auto same = stillAsPlanned(change.DataRoot, change.Planned, change.ModFolderPlanned);
    if (!same.ok()) return same.error();
    return same.value() ? Error() : Error::make(changed);
}

}  // namespace

Result<bool> stillAsPlanned(std::string_view dataRoot, const Snapshot& planned, const Snapshot& modFolderPlanned) {
    auto same = stillMatches(dataRoot, planned);
    if (!same.ok() || !same.value()) return same;
    return stillMatches(modFolderOf(dataRoot), modFolderPlanned);
}

Error checkRoomFor(std::string_view backupRoot, const GuardedChange& change, const RoomTexts& texts) {
    const uint64_t existing = existingBytes(change.DataRoot, stepRels(change.Steps)) +
                              existingBytes(modFolderOf(change.DataRoot), stepRels(change.ModFolderSteps));
    const uint64_t incoming = incomingBytes(change.Steps) + incomingBytes(change.ModFolderSteps);
    return checkBothVolumes(backupRoot, change.DataRoot, existing, incoming, texts);
}

OperationOutcome RunGuardedChange(std::string_view backupRoot, const GuardedChange& change, const OperationTexts& texts) {
    if (Error e = stillAsPlannedOr(change, texts.changedBefore)) return {.err = e};
    if (Error e = checkRoomFor(backupRoot, change, texts.room)) return {.err = e};

    const std::vector<std::string> rels = stepRels(change.Steps);
    const std::vector<std::string> modRels = stepRels(change.ModFolderSteps);
    BackupResult backup = CreateBackup(backupRoot, change.DataRoot, change.BackupKind, rels, modRels);
    if (backup.err) return {.BackupFolder = backup.Folder, .err = backup.err};
    if (Error e = stillAsPlannedOr(change, texts.changedDuringBackup)) return {.BackupFolder = backup.Folder, .err = e};
    // From the first step on, a crash leaves a record that names the backup.
    const bool ownRecord = change.Record == RecordUse::Own;
    const Journal journal = startJournal(change.Operation, change.DataRoot, backup.Folder, rels, modRels);
    if (ownRecord) {
        if (Error e = openOperationRecord(backupRoot, journal)) {
            return {.BackupFolder = backup.Folder,
                    .err = errorf("operation record could not be written; no files were written: %w", e)};
        }
    }

    const Error stepErr = applySteps(change, rels);
    if (!stepErr) {
        if (!ownRecord) return {.BackupFolder = backup.Folder};
        return {.BackupFolder = backup.Folder, .LeftBehind = closeFinishedOperation(backupRoot, journal)};
    }
    OperationOutcome out{.BackupFolder = backup.Folder, .err = errorf(texts.rolledBack, stepErr)};
    if (Error rollbackErr = rollbackManifest(backup.Folder, backup.Manifest, change.DataRoot)) {
        // The record stays: it is the way back that the next start offers.
        out.err = errorf(texts.rollbackFailed, stepErr, rollbackErr);
        return out;
    }
    if (ownRecord) out.LeftBehind = closeRolledBackOperation(backupRoot, journal);
    return out;
}

}  // namespace qm
