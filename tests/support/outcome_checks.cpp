#include "support/outcome_checks.h"

#include "base/path_lexical.h"
#include "core/operations/backup_store.h"
#include "core/operations/record_lifecycle.h"
#include "core/files/file_write.h"
#include "core/operations/journal.h"
#include "core/operations/recovery.h"
#include "core/operations/restore.h"
#include "core/payload/mod_info.h"
#include <algorithm>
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

namespace {

// The files of a watched folder keyed as a backup keeps their copies: a data
// root's under "files/", its mod folder's modinfo.json under the mod folder's
// copies; a file outside both keeps its own path.
Files splitByCopies(const Files& files, const std::string& watched, const std::string& root) {
    const auto prefixOf = [&](const std::string& folder) {
        auto rel = relativePath(watched, folder, kNativeStyle);
        std::string p = rel.valueOr(std::string());
        std::replace(p.begin(), p.end(), '\\', '/');
        return p == "." || p.empty() ? std::string() : p + "/";
    };
    const std::string data = prefixOf(root), mod = prefixOf(modFolderOf(root));
    Files out;
    for (const auto& [rel, bytes] : files) {
        if (rel.compare(0, data.size(), data) == 0) {
            out[std::string(kBackupFilesFolder) + "/" + rel.substr(data.size())] = bytes;
        } else if (!mod.empty() && rel.compare(0, mod.size(), mod) == 0) {
            out[std::string(kBackupModFolderFilesFolder) + "/" + rel.substr(mod.size())] = bytes;
        } else {
            out[rel] = bytes;
        }
    }
    return out;
}

}  // namespace

bool everyByteStillHadAsCopies(const Files& before, const Files& now, const std::string& backupRoot) {
    auto listed = ListBackups(backupRoot);
    for (const auto& [rel, bytes] : before) {
        auto it = now.find(rel);
        if (it != now.end() && it->second == bytes) continue;
        bool found = false;
        for (const BackupInfo& b : listed.value()) {
            const std::string copy = b.Folder + "/" + rel;
            if (!found && exists(copy)) found = readFile(copy) == bytes;
        }
        if (!found) return false;
    }
    return true;
}

bool everyByteStillHad(const Files& before, const Files& now, const std::string& backupRoot,
                       const std::string& copies) {
    const auto under = [&](const Files& files) {
        Files out;
        for (const auto& [rel, bytes] : files) out[copies + "/" + rel] = bytes;
        return out;
    };
    return everyByteStillHadAsCopies(under(before), under(now), backupRoot);
}

bool onlyCompleteBackupsListed(const std::string& backupRoot) {
    // A listing that fails offers no backup at all, so none incomplete.
    for (const BackupInfo& b : ListBackups(backupRoot).valueOr({})) {
        if (!exists(b.Folder + "/" + std::string(kCompleteMarker))) return false;
    }
    return true;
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
    // What a rolled-back failure could not clear is cleared as the next start clears it.
    if (exists(mark)) {
        if (Error e = settleFinishedOperation(backupRoot)) return "a failed operation could not be settled: " + e.message();
    }
    // Only a failure whose own undo failed too keeps the record: it is the
    // way back that the next start offers.
    if (exists(record) && !err.contains(failedToo)) return "a failure left its operation record: " + err.message();
    const Files now = withoutLeftovers(InstallFixture::files(folder));
    if (!everyByteStillHadAsCopies(splitByCopies(before, folder, root), splitByCopies(now, folder, root), backupRoot)) {
        return "bytes lost: " + err.message();
    }
    // Nothing is removed by hand. The record a failed undo keeps is the way
    // back that the next start offers before any other operation.
    if (JournalRead kept = readInterrupted(backupRoot); kept.present && !kept.err) {
        RecoveryResult undone = RecoverInterrupted(backupRoot, kept.journal);
        if (undone.err) return "the undo the next start offers fails: " + undone.err.message();
        return withoutLeftovers(InstallFixture::files(folder)) == before ? "" : "the undo does not bring the state back";
    }
    if (now == before || now == after) return "";
    if (!err.contains(failedToo)) return "mixed state without saying so: " + err.message();
    return restoreBringsBack(backupRoot, root, namedBackup, before, folder);
}

}  // namespace qm::test
