#include "core/operations/guarded_operation.h"

#include "core/files/file_write.h"
#include "core/files/fingerprint.h"
#include "core/files/held_path.h"
#include "core/files/ordered_work.h"
#include "core/files/paths.h"
#include "core/operations/backup_store.h"
#include "core/operations/journal.h"
#include "core/operations/record_lifecycle.h"
#include "core/payload/mod_info.h"
#include "platform/platform.h"

namespace qm {

namespace {

bool alreadyHolds(std::string_view root, const std::string& path, const Step& s) {
    auto held = holdPath(root, path);
    if (!held.ok()) return false;
    auto st = os::statIn(held.value.folder(), held.value.name);
    if (!st.ok() || !st.value.isRegular || st.value.size != s.Data.size()) return false;
    auto fingerprint = hashIn(held.value.folder(), held.value.name);
    return fingerprint.ok() && fingerprint.value == s.SkipWhenHolding;
}

Error applyStep(std::string_view root, const Step& s) {
    auto path = confinedPath(root, s.Rel);
    if (!path.ok()) return path.err;
    if (s.What == Step::Kind::Remove) {
        Error e = removeHeld(root, path.value);
        return e && !e.isNotFound() ? e : Error();
    }
    // A file that already holds the bytes is left alone: a failed write may
    // never have reached it, and rewriting it would only meet that write's
    // leftovers again.
    if (!s.SkipWhenHolding.empty() && alreadyHolds(root, path.value, s)) return Error();
    return atomicWrite(root, path.value, s.Data);
}

uint64_t incomingBytes(const GuardedChange& change) {
    uint64_t total = 0;
    for (const auto* steps : {&change.Steps, &change.ModFolderSteps}) {
        for (const Step& s : *steps) {
            if (s.What == Step::Kind::Write) total += s.Data.size();
        }
    }
    return total;
}

// Each step ends with a flush that waits on the disk; a few at once let
// those waits overlap. The first failure in step order is reported, no step
// starts after one, and the rollback puts back every path.
Error applySteps(const GuardedChange& change) {
    Error err = runInOrderOfIndex(change.Steps.size(), threadsForPaths(stepRels(change.Steps)),
                                  [&](size_t i) { return applyStep(change.DataRoot, change.Steps[i]); });
    const std::string modFolder = modFolderOf(change.DataRoot);
    for (size_t i = 0; !err && i < change.ModFolderSteps.size(); ++i) err = applyStep(modFolder, change.ModFolderSteps[i]);
    return err;
}

}  // namespace

Result<bool> stillAsPlanned(std::string_view dataRoot, const Snapshot& planned, const Snapshot& modFolderPlanned) {
    auto same = stillMatches(dataRoot, planned);
    if (!same.ok() || !same.value) return same;
    return stillMatches(modFolderOf(dataRoot), modFolderPlanned);
}

std::vector<std::string> stepRels(const std::vector<Step>& steps) {
    std::vector<std::string> rels;
    rels.reserve(steps.size());
    for (const Step& s : steps) rels.push_back(s.Rel);
    return rels;
}

OperationOutcome RunGuardedChange(std::string_view backupRoot, const GuardedChange& change, const OperationTexts& texts) {
    const bool checksPlan = !change.Planned.empty() || !change.ModFolderPlanned.empty();
    if (checksPlan) {
        auto same = stillAsPlanned(change.DataRoot, change.Planned, change.ModFolderPlanned);
        if (!same.ok()) return {{}, same.err};
        if (!same.value) return {{}, Error::make(texts.changedBefore)};
    }
    const std::vector<std::string> rels = stepRels(change.Steps);
    const std::vector<std::string> modRels = stepRels(change.ModFolderSteps);
    const uint64_t existing =
        existingBytes(change.DataRoot, rels) + existingBytes(modFolderOf(change.DataRoot), modRels);
    if (Error e = checkBothVolumes(backupRoot, change.DataRoot, existing, incomingBytes(change), texts.room)) return {{}, e};

    BackupResult backup = CreateBackup(backupRoot, change.DataRoot, change.BackupKind, rels, modRels);
    if (backup.err) return {backup.Folder, backup.err};
    if (checksPlan) {
        auto same = stillAsPlanned(change.DataRoot, change.Planned, change.ModFolderPlanned);
        if (!same.ok()) return {backup.Folder, same.err};
        if (!same.value) return {backup.Folder, Error::make(texts.changedDuringBackup)};
    }
    // From the first step on, a crash leaves a record that names the backup.
    const bool ownRecord = change.Record == RecordUse::Own;
    const Journal journal = startJournal(change.Operation, change.DataRoot, backup.Folder, rels, modRels);
    if (ownRecord) {
        if (Error e = openOperationRecord(backupRoot, journal)) {
            return {backup.Folder, errorf("operation record could not be written; no files were written: %w", e)};
        }
    }

    const Error stepErr = applySteps(change);
    if (!stepErr) {
        if (!ownRecord) return {backup.Folder, Error()};
        return {backup.Folder, Error(), closeFinishedOperation(backupRoot, journal)};
    }
    OperationOutcome out{backup.Folder, errorf(texts.rolledBack, stepErr)};
    if (Error rollbackErr = rollbackManifest(backup.Folder, backup.Manifest, change.DataRoot)) {
        out.err = errorf(texts.rollbackFailed, stepErr, rollbackErr);
    }
    if (ownRecord) (void)removeJournal(backupRoot);
    return out;
}

}  // namespace qm
