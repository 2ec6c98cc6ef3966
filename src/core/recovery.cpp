#include "core/recovery.h"

#include <set>

#include "base/path_lexical.h"
#include "core/backup_store.h"
#include "core/file_write.h"
#include "core/fingerprint.h"
#include "core/held_path.h"
#include "core/mod_info.h"
#include "core/paths.h"
#include "core/restore.h"
#include "platform/platform.h"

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
    if (!m.ok()) return errorf("the recorded backup cannot be used: %w", m.err);
    if (!samePath(m.value.DataRoot, j.DataRoot) || !samePaths(entryPaths(m.value.Entries), j.Paths) ||
        !samePaths(entryPaths(m.value.ModFolderEntries), j.ModFolderPaths)) {
        return Error::make("the recorded backup does not match the operation record");
    }
    return Error();
}

// A leftover of the installer's own beside one recorded file.
struct Leftover {
    std::string root;
    std::string path;
    bool fallback = false;  // .tlv_installer_old: may hold the only copy of earlier bytes
};

// Every fingerprint a complete backup holds for the path (relative to its root).
std::set<std::string> backedUpFingerprints(const std::vector<BackupInfo>& backups, const std::string& rel, bool modFolder) {
    std::set<std::string> out;
    for (const BackupInfo& b : backups) {
        for (const BackupEntry& e : modFolder ? b.Manifest.ModFolderEntries : b.Manifest.Entries) {
            if (e.Existed && e.Path == rel) out.insert(e.SHA256);
        }
    }
    return out;
}

// Finds the leftovers beside the recorded files under root; a fallback file
// joins kept unless its bytes are in a complete backup or beside it.
Error findLeftovers(const std::string& root, const std::vector<std::string>& rels, bool modFolder,
                    const std::vector<BackupInfo>& backups, std::vector<Leftover>& found, std::vector<std::string>& kept) {
    for (const std::string& rel : rels) {
        auto target = confinedPath(root, rel);
        if (!target.ok()) return target.err;
        // The file and both leftovers share one folder, held once for all of them.
        auto held = holdPath(root, target.value);
        if (!held.ok() && held.err.isNotFound()) continue;
        if (!held.ok()) return held.err;
        const os::Folder& folder = held.value.folder();
        for (bool fallback : {false, true}) {
            const std::string suffix(fallback ? kInstallerOldSuffix : kInstallerTmpSuffix);
            const std::string path = target.value + suffix;
            auto st = os::statIn(folder, held.value.name + suffix);
            if (!st.ok() && st.err.isNotFound()) continue;
            if (!st.ok()) return st.err;
            if (!st.value.isRegular) return errorf("leftover is not a plain file: %s", path);
            if (fallback) {
                auto fingerprint = hashIn(folder, held.value.name + suffix);
                if (!fingerprint.ok()) return fingerprint.err;
                auto beside = hashIn(folder, held.value.name);
                const bool besideSame = beside.ok() && beside.value == fingerprint.value;
                if (!besideSame && !backedUpFingerprints(backups, rel, modFolder).count(fingerprint.value)) {
                    kept.push_back(path);
                    continue;
                }
            }
            found.push_back({root, path, fallback});
        }
    }
    return Error();
}

}  // namespace

Error clearLeftovers(std::string_view installerFolder, const Journal& journal, std::vector<std::string>& kept) {
    auto backups = ListBackups(installerFolder);
    if (!backups.ok()) return backups.err;
    // Every leftover is judged before any is removed: a fallback file whose
    // bytes exist nowhere else stops it with nothing changed.
    std::vector<Leftover> leftovers;
    Error found = findLeftovers(journal.DataRoot, journal.Paths, false, backups.value, leftovers, kept);
    if (!found) {
        found = findLeftovers(modFolderOf(journal.DataRoot), journal.ModFolderPaths, true, backups.value, leftovers, kept);
    }
    if (found) return found;
    if (!kept.empty()) {
        std::string list;
        for (const std::string& k : kept) list += (list.empty() ? "" : ", ") + k;
        return errorf("leftover fallback file holds bytes found in no backup; nothing was changed: %s", list);
    }
    for (const Leftover& l : leftovers) {
        if (Error e = removeHeld(l.root, l.path); e && !e.isNotFound()) return e;
    }
    return Error();
}

std::vector<std::string> closeFinishedOperation(std::string_view installerFolder, const Journal& journal) {
    std::vector<std::string> left;
    for (const auto& [root, rels] : {std::pair{journal.DataRoot, &journal.Paths},
                                     std::pair{modFolderOf(journal.DataRoot), &journal.ModFolderPaths}}) {
        for (const std::string& rel : *rels) {
            auto target = confinedPath(root, rel);
            if (!target.ok()) continue;
            const std::string old = target.value + std::string(kInstallerOldSuffix);
            // Usually long gone: a plain look first spares holding the way to each.
            if (os::stat(old).err.isNotFound()) continue;
            if (Error e = removeHeld(root, old); e && !e.isNotFound()) left.push_back(old);
        }
    }
    if (left.empty()) {
        if (!removeJournal(installerFolder)) return left;
        left.push_back(joinPath(installerFolder, kJournalFile, kNativeStyle));
    }
    // The record stays with what is left; the mark says the operation
    // finished, so that the next start clears it instead of offering an undo.
    (void)writeJournal(installerFolder, journal, kFinishedFile);
    return left;
}

Error settleFinishedOperation(std::string_view installerFolder) {
    JournalRead mark = readJournal(installerFolder, kFinishedFile);
    if (!mark.present) return Error();
    JournalRead record = readJournal(installerFolder);
    if (record.present && !record.err && !mark.err && sameOperation(record.journal, mark.journal)) {
        std::vector<std::string> kept;
        if (Error e = clearLeftovers(installerFolder, record.journal, kept)) return e;
        if (Error e = removeJournal(installerFolder)) return e;
    }
    // A mark without its record, or beside another operation's, is stale.
    return removeJournal(installerFolder, kFinishedFile);
}

JournalRead readInterrupted(std::string_view installerFolder) {
    const Error settled = settleFinishedOperation(installerFolder);
    JournalRead record = readJournal(installerFolder);
    if (settled && record.present && !record.err) {
        JournalRead mark = readJournal(installerFolder, kFinishedFile);
        if (mark.present && !mark.err && sameOperation(mark.journal, record.journal)) {
            JournalRead finished;
            finished.err = settled;
            return finished;
        }
    }
    return record;
}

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
