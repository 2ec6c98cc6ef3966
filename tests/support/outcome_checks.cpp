#include "support/outcome_checks.h"

#include "base/path_lexical.h"
#include "core/operations/backup_store.h"
#include "core/operations/record_lifecycle.h"
#include "core/files/file_write.h"
#include "core/operations/journal.h"
#include "core/operations/recovery.h"
#include "core/operations/restore.h"
#include "support/install_fixture.h"
#include "support/temp_dir.h"

namespace qm::test {

bool isLeftover(const std::string& rel) {
    const auto ends = [&](std::string_view s) {
        return rel.size() >= s.size() && rel.compare(rel.size() - s.size(), s.size(), s) == 0;
    };
    return ends(kInstallerTmpSuffix) || ends(kInstallerOldSuffix);
}

Files withoutLeftovers(const Files& files, std::vector<std::string>* leftovers) {
    Files out;
    for (const auto& [rel, bytes] : files) {
        if (isLeftover(rel)) {
            if (leftovers != nullptr) leftovers->push_back(rel);
        } else {
            out[rel] = bytes;
        }
    }
    return out;
}

bool everyByteStillHad(const Files& before, const Files& now, const std::string& backupRoot,
                       const std::string& copies) {
    auto listed = ListBackups(backupRoot);
    for (const auto& [rel, bytes] : before) {
        auto it = now.find(rel);
        if (it != now.end() && it->second == bytes) continue;
        bool found = false;
        for (const BackupInfo& b : listed.value) {
            const std::string copy = b.Folder + "/" + copies + "/" + rel;
            if (!found && exists(copy)) found = readFile(copy) == bytes;
        }
        if (!found) return false;
    }
    return true;
}

bool onlyCompleteBackupsListed(const std::string& backupRoot) {
    auto listed = ListBackups(backupRoot);
    for (const BackupInfo& b : listed.value) {
        if (!exists(b.Folder + "/" + std::string(kCompleteMarker))) return false;
    }
    return true;
}

void removeLeftovers(const std::string& root) {
    for (const auto& [rel, bytes] : InstallFixture::files(root)) {
        if (isLeftover(rel)) removeTree(joinPath(root, cleanPath(rel, kNativeStyle), kNativeStyle));
    }
}

std::string restoreBringsBack(const std::string& backupRoot, const std::string& root, const std::string& backupFolder,
                              const Files& before, const std::string& watched) {
    RestoreResult back = RestoreBackup(backupRoot, root, backupFolder);
    if (back.err) return "the backup does not restore: " + back.err.message();
    return withoutLeftovers(InstallFixture::files(watched.empty() ? root : watched)) == before
               ? ""
               : "the backup does not bring the state back";
}

std::string checkOutcome(const OutcomeCase& expected, const OperationOutcome& reported) {
    const auto& [backupRoot, root, before, after, failedToo, watched] = expected;
    const Error& err = reported.err;
    const std::string& namedBackup = reported.BackupFolder;
    const std::vector<std::string>& leftBehind = reported.LeftBehind;
    const std::string folder = watched.empty() ? root : watched;
    const std::string record = joinPath(backupRoot, kJournalFile, kNativeStyle);
    const std::string mark = joinPath(backupRoot, kFinishedFile, kNativeStyle);
    if (!onlyCompleteBackupsListed(backupRoot)) return "incomplete backup listed";
    if (!err) {
        // What a success left is cleared as the next start clears it; then
        // nothing of the installer's own may stay.
        if (exists(mark)) {
            if (Error e = settleFinishedOperation(backupRoot)) return "a finished operation could not be settled: " + e.message();
        } else if (exists(record) && !leftBehind.empty()) {
            // Every call after the writes failed, the mark's too: the record
            // stays and the next start offers the undo, which keeps every
            // byte (the check of a recovery covers it). The result said so.
            return withoutLeftovers(InstallFixture::files(folder)) == after ? "" : "success without the state after";
        }
        if (exists(record)) return "a success left its operation record";
        return InstallFixture::files(folder) == after ? "" : "success without the state after, leftovers included";
    }
    // Only a failure whose own undo failed too keeps the record: it is the
    // way back that the next start offers.
    if (exists(record) && !err.contains(failedToo)) return "a failure left its operation record: " + err.message();
    const Files now = withoutLeftovers(InstallFixture::files(folder));
    if (!everyByteStillHad(before, now, backupRoot)) return "bytes lost: " + err.message();
    if (now == before || now == after) return "";
    if (!err.contains(failedToo)) return "mixed state without saying so: " + err.message();
    removeLeftovers(folder);
    return restoreBringsBack(backupRoot, root, namedBackup, before, folder);
}

}  // namespace qm::test
