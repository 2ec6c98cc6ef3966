#include "core/operations/leftovers.h"

#include <set>

#include "base/text.h"
#include "core/files/file_write.h"
#include "core/files/fingerprint.h"
#include "core/files/held_path.h"
#include "core/files/paths.h"
#include "core/operations/backup_store.h"
#include "core/payload/mod_info.h"
#include "platform/platform.h"

namespace qm {

namespace {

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
        if (!target.ok()) return target.error();
        // The file and both leftovers share one folder, held once for all of them.
        auto held = holdPath(root, target.value());
        if (!held.ok() && held.error().isNotFound()) continue;
        if (!held.ok()) return held.error();
        const os::Folder& folder = held.value().folder();
        for (bool fallback : {false, true}) {
            const std::string suffix(fallback ? kInstallerOldSuffix : kInstallerTmpSuffix);
            const std::string path = target.value() + suffix;
            auto st = os::statIn(folder, held.value().name + suffix);
            if (!st.ok() && st.error().isNotFound()) continue;
            if (!st.ok()) return st.error();
            if (!st.value().isRegular) return errorf("leftover is not a plain file: %s", path);
            if (fallback) {
                auto fingerprint = hashIn(folder, held.value().name + suffix);
                if (!fingerprint.ok()) return fingerprint.error();
                auto beside = hashIn(folder, held.value().name);
                const bool besideSame = beside.ok() && beside.value() == fingerprint.value();
                if (!besideSame && !backedUpFingerprints(backups, rel, modFolder).count(fingerprint.value())) {
                    kept.push_back(path);
                    continue;
                }
            }
            found.push_back({.root = root, .path = path, .fallback = fallback});
        }
    }
    return Error();
}

}  // namespace

Error judgeLeftovers(std::string_view installerFolder, const Journal& journal, std::vector<Leftover>& removable,
                     std::vector<std::string>& kept) {
    auto backups = ListBackups(installerFolder);
    if (!backups.ok()) return backups.error();
    if (Error e = findLeftovers(journal.DataRoot, journal.Paths, false, backups.value(), removable, kept)) return e;
    return findLeftovers(modFolderOf(journal.DataRoot), journal.ModFolderPaths, true, backups.value(), removable, kept);
}

Error clearLeftovers(std::string_view installerFolder, const Journal& journal, std::vector<std::string>& kept) {
    // Every leftover is judged before any is removed: a fallback file whose
    // bytes exist nowhere else stops it with nothing changed.
    std::vector<Leftover> leftovers;
    if (Error e = judgeLeftovers(installerFolder, journal, leftovers, kept)) return e;
    if (!kept.empty()) {
        return errorf("leftover fallback file holds bytes found in no backup; nothing was changed: %s", joinText(kept, ", "));
    }
    for (const Leftover& l : leftovers) {
        if (Error e = removeHeld(l.root, l.path); e && !e.isNotFound()) return e;
    }
    return Error();
}

}  // namespace qm
