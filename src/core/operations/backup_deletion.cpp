#include "core/operations/backup_deletion.h"

#include <optional>

#include "base/path_lexical.h"
#include "core/files/held_path.h"
#include "core/files/paths.h"
#include "core/operations/journal.h"
#include "core/operations/time_text.h"
#include "platform/platform.h"

namespace qm {

namespace {

std::string backupsOf(std::string_view installer) { return joinPath(installer, kBackupsFolder, kNativeStyle); }
std::string deletingOf(std::string_view installer) { return joinPath(installer, kDeletedBackupsFolder, kNativeStyle); }

// The listed form of the backup a record names: the record may have been
// written by a run that reached the installer by another spelling (its
// short 8.3 name), and it may name a folder inside the backup.
std::string listedFormOf(std::string_view installer, std::string_view recorded) {
    const std::string backups = backupsOf(installer);
    auto rel = relativePath(os::longForm(os::fullPath(backups).valueOr(backups)),
                            os::longForm(os::fullPath(recorded).valueOr(std::string(recorded))), kNativeStyle);
    if (!rel.ok() || rel.value().empty() || leavesBase(rel.value(), kNativeStyle)) return std::string(recorded);
    const std::string& r = rel.value();
    const size_t cut = r.find_first_of(kNativeStyle == PathStyle::Windows ? "\\/" : "/");
    return joinPath(backups, r.substr(0, cut), kNativeStyle);
}

bool namedBy(const std::vector<std::string>& folders, const std::string& folder) {
    for (const std::string& f : folders) {
        if (samePath(f, folder)) return true;
    }
    return false;
}

// Removes the folder name inside parent with everything in it; a link met
// on the way is refused and stops it, never followed.
Error removeTreeIn(const os::Folder& parent, const std::string& name) {
    {
        auto folder = os::openFolderIn(parent, name, false);
        if (!folder.ok()) return folder.error().isNotFound() ? Error() : folder.error();
        auto entries = os::listDir(folder.value().path());
        if (!entries.ok()) return entries.error();
        for (const os::DirEntry& e : entries.value()) {
            if (e.isReparse) return os::reparseRefused(joinPath(folder.value().path(), e.name, kNativeStyle));
            Error err = e.isDir ? removeTreeIn(folder.value(), e.name) : os::removeIn(folder.value(), e.name);
            if (err && !err.isNotFound()) return err;
        }
    }
    // Let go first: Windows refuses to remove a folder that is still held.
    Error e = os::removeFolderIn(parent, name);
    return e.isNotFound() ? Error() : e;
}

// The backup folder moved into the folder beside the backups, and the move
// on the disk before anything of it is removed: after a power cut it is
// listed whole or found there.
Error moveOutOfList(std::string_view installer, const std::string& name) {
    auto backups = holdFolder(installer, backupsOf(installer));
    if (!backups.ok()) return backups.error();
    auto deleting = holdFolder(installer, deletingOf(installer), true);
    if (!deleting.ok()) return deleting.error();
    // The folder beside is new at the first deletion: its own entry first.
    if (Error e = os::flushFolder(deleting.value().front())) return e;
    if (Error e = os::renameFolderInto(backups.value().back(), name, deleting.value().back(), name)) return e;
    if (Error e = os::flushFolder(deleting.value().back())) return e;
    return os::flushFolder(backups.value().back());
}

Error removeMoved(std::string_view installer, const std::string& name) {
    auto deleting = holdFolder(installer, deletingOf(installer));
    if (!deleting.ok()) return deleting.error();
    if (Error e = removeTreeIn(deleting.value().back(), name)) return e;
    // The room is the player's again, even after a power cut.
    return os::flushFolder(deleting.value().back());
}

}  // namespace

Result<std::vector<std::string>> backupsNamedByRecords(std::string_view installerFolder) {
    std::vector<std::string> out;
    for (std::string_view name : {kJournalFile, kFinishedFile}) {
        const JournalRead read = readJournal(installerFolder, name);
        if (!read.present) continue;
        if (read.err) return errorf("an operation record cannot be read, and may need any backup: %w", read.err);
        out.push_back(listedFormOf(installerFolder, read.journal.BackupFolder));
    }
    return out;
}

Result<TidyOffer> currentTidyOffer(std::string_view installerFolder) {
    auto listed = ListBackups(installerFolder);
    if (!listed.ok()) return listed.error();
    auto named = backupsNamedByRecords(installerFolder);
    if (!named.ok()) return named.error();
    auto clock = os::localNow();
    if (!clock.ok()) return clock.error();
    const std::optional<Instant> now = instantOf(rfc3339(clock.value()));
    if (!now) return Error::make("the clock gives no time that can be read");
    return tidyOffer(listed.value(), *now, named.value());
}

DeletionResult DeleteBackups(std::string_view installerFolder, const std::vector<BackupInfo>& offered) {
    DeletionResult out;
    if (Error e = finishBackupDeletions(installerFolder)) {
        out.err = e;
        return out;
    }
    const std::string backups = backupsOf(installerFolder);
    for (const BackupInfo& b : offered) {
        if (!samePath(parentPath(b.Folder, kNativeStyle), backups)) {
            out.err = errorf("not a backup of this installer: %s", b.Folder);
            return out;
        }
        // An operation started since the offer may rely on it now.
        auto named = backupsNamedByRecords(installerFolder);
        if (!named.ok()) {
            out.err = named.error();
            return out;
        }
        if (namedBy(named.value(), b.Folder)) {
            out.Kept.push_back(b.Folder);
            continue;
        }
        const std::string name(lastElement(b.Folder));
        if (Error e = moveOutOfList(installerFolder, name)) {
            // Gone since the offer was made: nothing of it is left to delete.
            if (e.isNotFound()) continue;
            out.err = e;
            return out;
        }
        out.Deleted.push_back(b.Folder);
        out.Bytes += backupBytesOnDisk(b.Manifest);
        // Out of the list already: what is left of it goes at the next start.
        if (Error e = removeMoved(installerFolder, name)) {
            out.err = e;
            return out;
        }
    }
    out.err = finishBackupDeletions(installerFolder);
    return out;
}

Error finishBackupDeletions(std::string_view installerFolder) {
    const std::string deleting = deletingOf(installerFolder);
    auto st = os::stat(deleting);
    if (!st.ok() && st.error().isNotFound()) return Error();
    bool foreign = false;
    {
        auto held = holdFolder(installerFolder, deleting);
        if (!held.ok()) return held.error();
        auto entries = os::listDir(deleting);
        if (!entries.ok()) return entries.error();
        for (const os::DirEntry& e : entries.value()) {
            // Only folders moved here are this installer's: anything else stays, and the folder with it.
            if (!e.isDir || e.isReparse) {
                foreign = true;
                continue;
            }
            if (Error err = removeTreeIn(held.value().back(), e.name)) return err;
        }
        if (Error e = os::flushFolder(held.value().back())) return e;
    }
    if (foreign) return Error();
    // The folder beside goes too once empty, so that nothing stays beside the exe.
    auto installer = holdFolder(installerFolder, installerFolder);
    if (!installer.ok()) return installer.error();
    Error e = os::removeFolderIn(installer.value().back(), kDeletedBackupsFolder);
    if (e && !e.isNotFound()) return e;
    return os::flushFolder(installer.value().back());
}

}  // namespace qm
