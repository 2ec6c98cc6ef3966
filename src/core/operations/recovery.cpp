#include "core/operations/recovery.h"

#include <set>

#include "base/path_lexical.h"
#include "core/files/paths.h"
#include "core/operations/backup_store.h"
#include "core/operations/leftovers.h"
#include "core/operations/record_lifecycle.h"
#include "core/operations/restore.h"

namespace qm {

namespace {

// The same paths, whatever their order.
bool samePaths(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    return std::set<std::string>(a.begin(), a.end()) == std::set<std::string>(b.begin(), b.end());
}

// The recorded backup must be complete, true to its copies and about exactly
// what the record names.
Error checkRecordedBackup(const Journal& j) {
    auto m = readValidateManifest(j.BackupFolder, true);
    if (!m.ok()) return errorf("the recorded backup cannot be used: %w", m.error());
    if (!samePath(m.value().DataRoot, j.DataRoot) || !samePaths(entryPaths(m.value().Entries), j.Paths) ||
        !samePaths(entryPaths(m.value().ModFolderEntries), j.ModFolderPaths)) {
        return Error::make("the recorded backup does not match the operation record");
    }
    return Error();
}

}  // namespace

RecoveryResult RecoverInterrupted(std::string_view installerFolder, const Journal& journal) {
    RecoveryResult out;
    if (Error e = checkRecordedBackup(journal)) {
        out.err = e;
        return out;
    }
    if (Error e = clearLeftovers(installerFolder, journal, out.Kept)) {
        out.err = e;
        return out;
    }
    RestoreResult restored = RestoreBackup(installerFolder, journal.DataRoot, journal.BackupFolder, RecordUse::KeepExisting);
    out.BackupFolder = restored.BackupFolder;
    out.err = restored.err;
    // A record left behind unmarked would offer the recovery again at every
    // start; what cannot be removed is marked finished, as after any success.
    if (!out.err) out.LeftBehind = closeFinishedOperation(installerFolder, journal);
    return out;
}

}  // namespace qm
