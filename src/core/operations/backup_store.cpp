#include "core/operations/backup_store.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <set>

#include "base/path_lexical.h"
#include "core/app_info.h"
#include "core/files/file_write.h"
#include "core/files/fingerprint.h"
#include "core/files/held_path.h"
#include "core/payload/mod_info.h"
#include "core/files/ordered_work.h"
#include "core/files/paths.h"
#include "core/operations/checked_copies.h"
#include "core/operations/steps.h"
#include "core/operations/time_text.h"
#include "platform/platform.h"
#include "platform/wine.h"

namespace qm {

namespace {

// Adds the entry for one path under root: a verified copy under copies, which
// lies in the backups folder under backupRoot, when the target exists.
Error backupOne(std::string_view backupRoot, const std::string& copies, std::string_view dataRoot, const std::string& path,
                BackupEntry& entry) {
    auto clean = cleanRel(path);
    if (!clean.ok()) return clean.error();
    auto target = confinedPath(dataRoot, clean.value());
    if (!target.ok()) return target.error();
    entry.Path = clean.value();
    // Held once for the query and the copy, so that both meet the same file.
    auto source = holdPath(dataRoot, target.value());
    if (!source.ok()) return source.error().isNotFound() ? Error() : source.error();
    auto st = os::statIn(source.value().folder(), source.value().name);
    if (!st.ok()) {
        if (st.error().isNotFound()) return Error();
        return st.error();
    }
    if (!st.value().isRegular) return errorf("cannot backup non-file: %s", clean.value());
    entry.Size = static_cast<int64_t>(st.value().size);
    auto copy = safeJoin(copies, clean.value());
    if (!copy.ok()) return copy.error();
    // The fingerprint of the verified copy, which the rename left unchanged.
    auto fingerprint = copyFileVerified(source.value(), backupRoot, copy.value());
    if (!fingerprint.ok()) return fingerprint.error();
    entry.Existed = true;
    entry.SHA256 = std::move(fingerprint.value());
    return Error();
}

bool isTargetMode(std::string_view mode) {
    for (std::string_view m : {"mod", "data", "mpq", "mod-root", "first-install"}) {
        if (mode == m) return true;
    }
    return false;
}

// Each path clean and recorded once; with checkCopies, each copy under
// copies still what the entry recorded.
Error validateEntries(const std::vector<BackupEntry>& entries, const std::string& copies, bool checkCopies) {
    std::set<std::string, std::less<>> seen;
    for (const BackupEntry& e : entries) {
        auto clean = cleanRel(e.Path);
        std::string slashed = e.Path;
        std::replace(slashed.begin(), slashed.end(), '\\', '/');
        if (!clean.ok() || slashed != clean.value()) return Error::make("unsafe manifest path");
        if (!seen.insert(clean.value()).second) return Error::make("duplicate manifest path");
        if (!e.Existed || !checkCopies) continue;
        auto copy = safeJoin(copies, clean.value());
        if (!copy.ok()) return copy.error();
        auto st = os::stat(copy.value());
        if (!st.ok() || !st.value().isRegular || static_cast<int64_t>(st.value().size) != e.Size) {
            return errorf("backup file invalid: %s", clean.value());
        }
        auto fingerprint = hashFile(copy.value());
        if (!fingerprint.ok() || fingerprint.value() != e.SHA256) return errorf("backup hash mismatch: %s", clean.value());
    }
    return Error();
}

}  // namespace

BackupResult CreateBackup(std::string_view backupRoot, std::string_view dataRoot, std::string_view kind,
                          const std::vector<std::string>& paths, const std::vector<std::string>& modFolderPaths) {
    BackupResult out;
    auto absRoot = os::fullPath(backupRoot);
    const std::string installer = absRoot.valueOr(std::string(backupRoot));
    const std::string backups = joinPath(installer, kBackupsFolder, kNativeStyle);
    if (Error e = makeDirsHeld(installer, backups)) return {.err = e};
    auto started = os::localNow();
    if (!started.ok()) return {.err = started.error()};
    const std::string name = backupStamp(started.value()) + "_" + std::string(kind);
    const std::string folder = joinPath(backups, name, kNativeStyle);
    if (Error e = makeDirsHeld(installer, joinPath(folder, kBackupFilesFolder, kNativeStyle))) return {.err = e};
    (void)writeNewFile(installer, joinPath(folder, kIncompleteMarker, kNativeStyle), "incomplete\n");

    const auto fail = [&](Error e) { return BackupResult{.Folder = folder, .err = std::move(e)}; };
    auto absData = os::fullPath(dataRoot);
    if (!absData.ok()) return fail(absData.error());
    auto created = os::localNow();
    if (!created.ok()) return fail(created.error());
    BackupManifest m;
    m.Version = 1;
    m.InstallerFamilyID = kInstallerFamilyId;
    m.App = kAppName;
    m.AppVersion = kAppVersion;
    m.ModName = kModName;
    m.ModVersion = kModVersion;
    m.Kind = kind;
    m.CreatedAt = rfc3339(created.value());
    m.DataRoot = absData.value();
    m.TargetMode = "mod";
    m.NeverDeleteAutomatically = true;

    // Each copy ends with a flush that waits on the disk; a few at once let
    // those waits overlap. The entries keep the order of paths. Two paths
    // that name one file on Windows would share a copy, so they go one by one.
    const unsigned threads = threadsForPaths(paths);
    m.Entries.resize(paths.size());
    const std::string copies = joinPath(folder, kBackupFilesFolder, kNativeStyle);
    if (Error e = runInOrderOfIndex(paths.size(), threads,
                                    [&](size_t i) { return backupOne(installer, copies, dataRoot, paths[i], m.Entries[i]); })) {
        return fail(e);
    }
    m.ModFolderEntries.resize(modFolderPaths.size());
    for (size_t i = 0; i < modFolderPaths.size(); ++i) {
        if (Error e = backupOne(installer, joinPath(folder, kBackupModFolderFilesFolder, kNativeStyle), modFolderOf(dataRoot), modFolderPaths[i],
                                m.ModFolderEntries[i])) {
            return fail(e);
        }
    }
    // The copies' names reach the disk before the marker that vouches for them.
    if (Error e = flushFoldersOf(copies, paths)) return fail(e);
    if (Error e = flushFoldersOf(joinPath(folder, kBackupModFolderFilesFolder, kNativeStyle), modFolderPaths)) return fail(e);
    auto bytes = manifestBytes(m);
    if (!bytes.ok()) return fail(bytes.error());
    if (Error e = writeNewFile(installer, joinPath(folder, kManifestFile, kNativeStyle), bytes.value())) return fail(e);
    if (Error e = writeNewFile(installer, joinPath(folder, kCompleteMarker, kNativeStyle), "complete\n")) return fail(e);
    const std::string markerRel = std::string(kBackupsFolder) + "/" + name + "/" + std::string(kCompleteMarker);
    if (Error e = flushFoldersOf(installer, {markerRel})) return fail(e);
    (void)removeHeld(installer, joinPath(folder, kIncompleteMarker, kNativeStyle));
    return {.Folder = folder, .Manifest = std::move(m)};
}

// "C:\..." or "\\server\share...": absolute on Windows, whatever this system is.
bool isAbsoluteDataRoot(std::string_view p) {
    const auto sep = [](char c) { return c == '\\' || c == '/'; };
    const bool letter = !p.empty() && ((p[0] >= 'a' && p[0] <= 'z') || (p[0] >= 'A' && p[0] <= 'Z'));
    if (p.size() >= 3 && letter && p[1] == ':' && sep(p[2])) return true;
    if (p.size() >= 2 && sep(p[0]) && sep(p[1])) return true;
    // The host build keeps POSIX roots, so that its tests can run the same flows.
    return kNativeStyle == PathStyle::Posix && !p.empty() && p[0] == '/';
}

bool isInsideBackups(std::string_view backupRoot, std::string_view folder) {
    auto backups = os::fullPath(joinPath(backupRoot, kBackupsFolder, kNativeStyle));
    auto chosen = os::fullPath(folder);
    if (!backups.ok() || !chosen.ok()) return false;
    // A folder written by a run started by the short 8.3 path is the same
    // folder to a run started by the long one.
    auto rel = relativePath(os::longForm(backups.value()), os::longForm(chosen.value()), kNativeStyle);
    return rel.ok() && !leavesBase(rel.value(), kNativeStyle);
}

namespace {

// What readValidateManifest checks once the manifest's bytes are read.
Result<BackupManifest> validateManifestBytes(std::string_view folder, std::string_view bytes, bool checkCopies) {
    auto decoded = decodeManifest(bytes);
    if (!decoded.ok()) return decoded;
    const BackupManifest& m = decoded.value();
    if (m.InstallerFamilyID != kInstallerFamilyId) return Error::make("installer family mismatch");
    if (!isAbsoluteDataRoot(m.DataRoot)) return Error::make("manifest dataRoot is not absolute");
    if (!isTargetMode(m.TargetMode)) return Error::make("unsupported targetMode");

    if (Error e = validateEntries(m.Entries, joinPath(folder, kBackupFilesFolder, kNativeStyle), checkCopies)) return e;
    // The only file a backup records beside the data root is the game's
    // modinfo.json, and only in a data root's own .mpq folder.
    for (const BackupEntry& e : m.ModFolderEntries) {
        if (e.Path != kModInfoFile || !isInModFolder(m.DataRoot)) return Error::make("unsafe manifest path");
    }
    if (Error e = validateEntries(m.ModFolderEntries, joinPath(folder, kBackupModFolderFilesFolder, kNativeStyle), checkCopies)) {
        return e;
    }
    return decoded;
}

}  // namespace

Result<BackupManifest> readValidateManifest(std::string_view folder, bool checkCopies) {
    if (!os::stat(joinPath(folder, kCompleteMarker, kNativeStyle)).ok()) return Error::make("backup complete marker missing");
    auto bytes = readWholeFile(joinPath(folder, kManifestFile, kNativeStyle), kManifestFileLimit);
    if (!bytes.ok()) return bytes.error();
    return validateManifestBytes(folder, bytes.value(), checkCopies);
}

namespace {

// Newest first by the instant each names: text alone misorders times
// written under different UTC offsets (a laptop carried abroad). Equal
// instants go by folder name, newest first; unreadable times last.
void sortNewestFirst(std::vector<BackupInfo>& backups) {
    const auto newerFirst = [](const BackupInfo& a, const BackupInfo& b) {
        const auto ia = instantOf(a.Manifest.CreatedAt), ib = instantOf(b.Manifest.CreatedAt);
        if (ia.has_value() != ib.has_value()) return ia.has_value();
        if (ia && *ia != *ib) return *ia > *ib;
        if (!ia && a.Manifest.CreatedAt != b.Manifest.CreatedAt) return a.Manifest.CreatedAt > b.Manifest.CreatedAt;
        return a.Folder > b.Folder;
    };
    std::sort(backups.begin(), backups.end(), newerFirst);
}

bool sameStatus(const os::FileStatus& a, const os::FileStatus& b) {
    return a.isRegular == b.isRegular && a.size == b.size && a.modifiedNs == b.modifiedNs && a.changedNs == b.changedNs &&
           a.identity == b.identity;
}

// One backup's copies checked as readValidateManifest checks them, each
// hashed only when the index cannot vouch for it; what the next index keeps
// of them is gathered here, so that backups are checked on several threads.
class IndexedCopyCheck {
public:
    // A copy vouched for by the index, or one hashed to remember.
    struct Kept {
        const CheckedCopies::Known* vouched = nullptr;
        std::string key;
        CheckedCopies::Entry remembered;
    };

    IndexedCopyCheck(CheckedCopies& index, const std::string& backups) : index_(index), backups_(backups) {}

    bool hashed() const { return hashed_; }
    std::vector<Kept>& kept() { return kept_; }

    // The entries' paths were found clean by readValidateManifest: joined
    // as they are, they stay below copies.
    Error check(const std::string& name, std::string_view sub, const std::string& copies,
                const std::vector<BackupEntry>& entries) {
        for (const BackupEntry& e : entries) {
            if (!e.Existed) continue;
            std::string rel = e.Path;
            std::replace(rel.begin(), rel.end(), '\\', '/');
            std::string key = name + "/" + std::string(sub) + "/" + rel;
            std::string copy = copies + "/" + rel;
            if constexpr (kNativeStyle == PathStyle::Windows) std::replace(copy.begin(), copy.end(), '/', '\\');
            const os::FileStatus now = os::statChanged(copy).valueOr({});
            if (!now.isRegular || static_cast<int64_t>(now.size) != e.Size) return errorf("backup file invalid: %s", e.Path);
            if (const CheckedCopies::Known* known = index_.vouchesFor(key, now, e.SHA256)) {
                kept_.push_back({.vouched = known});
                continue;
            }
            const int64_t since = index_.hashingSince(backups_);
            hashed_ = true;
            auto fingerprint = hashFile(copy);
            if (!fingerprint.ok() || fingerprint.value() != e.SHA256) return errorf("backup hash mismatch: %s", e.Path);
            // Remembered only as the copy stood both before and after the
            // read: a copy changed meanwhile is hashed again next time.
            const os::FileStatus after = os::statChanged(copy).valueOr({});
            if (!sameStatus(now, after)) continue;
            if (auto entry = CheckedCopies::toRemember(now, std::move(fingerprint.value()), since)) {
                kept_.push_back({.key = std::move(key), .remembered = std::move(*entry)});
            }
        }
        return Error();
    }

private:
    CheckedCopies& index_;
    const std::string& backups_;
    std::vector<Kept> kept_;
    bool hashed_ = false;
};

struct CheckedBackup {
    std::optional<BackupInfo> info;
    std::vector<IndexedCopyCheck::Kept> kept;
    bool hashed = false;
};

// The manifest's bytes from the index while the file is as it was when a
// listing read it, else from the file; what the next index may keep of them.
Result<std::string> manifestBytesOf(CheckedCopies& index, const std::string& backups, const std::string& key,
                                    const std::string& path, std::vector<IndexedCopyCheck::Kept>& kept) {
    const os::FileStatus now = os::statChanged(path).valueOr({});
    if (const CheckedCopies::Known* known = index.knownManifest(key, now)) {
        kept.push_back({.vouched = known});
        return known->second.content;
    }
    auto bytes = readWholeFile(path, kManifestFileLimit);
    if (!bytes.ok()) return bytes.error();
    // Kept in its canonical form, on one line: the same manifest to the reader.
    auto decoded = decodeManifest(bytes.value());
    auto canonical = decoded.ok() ? manifestBytes(decoded.value()) : Result<std::string>(decoded.error());
    if (!canonical.ok() || !sameStatus(now, os::statChanged(path).valueOr({}))) return bytes;
    std::string line = canonical.value();
    std::replace(line.begin(), line.end(), '\n', ' ');
    if (auto entry = CheckedCopies::manifestToRemember(now, std::move(line), index.hashingSince(backups))) {
        kept.push_back({.key = key, .remembered = std::move(*entry)});
    }
    return bytes;
}

CheckedBackup checkBackup(CheckedCopies& index, const std::string& backups, const std::string& name) {
    CheckedBackup out;
    const std::string folder = joinPath(backups, name, kNativeStyle);
    if (!os::stat(joinPath(folder, kCompleteMarker, kNativeStyle)).ok()) return out;
    std::vector<IndexedCopyCheck::Kept> manifestKept;
    auto bytes = manifestBytesOf(index, backups, name + "/" + std::string(kManifestFile),
                                 joinPath(folder, kManifestFile, kNativeStyle), manifestKept);
    if (!bytes.ok()) return out;
    auto m = validateManifestBytes(folder, bytes.value(), false);
    if (!m.ok()) return out;
    IndexedCopyCheck copies(index, backups);
    for (IndexedCopyCheck::Kept& k : manifestKept) copies.kept().push_back(std::move(k));
    const bool whole =
        !copies.check(name, kBackupFilesFolder, joinPath(folder, kBackupFilesFolder, kNativeStyle), m.value().Entries) &&
        !copies.check(name, kBackupModFolderFilesFolder, joinPath(folder, kBackupModFolderFilesFolder, kNativeStyle),
                      m.value().ModFolderEntries);
    out.hashed = copies.hashed();
    if (!whole) return out;
    out.kept = std::move(copies.kept());
    std::string label = name + " | " + m.value().Kind + " | " + m.value().CreatedAt;
    out.info = BackupInfo{.Folder = folder, .Label = std::move(label), .Manifest = std::move(m.value())};
    return out;
}

}  // namespace

Result<std::vector<BackupInfo>> ListBackups(std::string_view backupRoot, const ListingProgress& progress) {
    const std::string backups = joinPath(backupRoot, kBackupsFolder, kNativeStyle);
    auto entries = os::listDir(backups);
    if (!entries.ok()) {
        if (entries.error().isNotFound()) return {};
        return entries.error();
    }
    std::vector<std::string> names;
    for (const os::DirEntry& e : entries.value()) {
        if (e.isDir && !e.isReparse) names.push_back(e.name);
    }
    // Newest names first: a long first listing shows the backups a player
    // is most likely to want before the old ones.
    std::sort(names.begin(), names.end(), std::greater<>());
    CheckedCopies index(backups);
    std::vector<BackupInfo> out;
    auto lastReport = std::chrono::steady_clock::now();
    auto lastWrite = lastReport;
    // A few backups at once: most of a listing waits on the system's answers.
    // Batches stay small while copies are hashed, so that reports come
    // often; a listing the index answers takes the rest in a few, each of
    // which starts its threads anew.
    size_t batch = kListingBatch;
    bool hashedBefore = false;
    for (size_t from = 0; from < names.size(); from += batch) {
        batch = from == 0 || hashedBefore ? kListingBatch : kListingBatchUnhashed;
        const size_t count = std::min(batch, names.size() - from);
        std::vector<CheckedBackup> checked(count);
        // Under Wine, threads that only ask the system and allocate wait on
        // each other: a batch the index answers lists faster on one.
        const bool indexAnswers = from > 0 && !hashedBefore;
        (void)runInOrderOfIndex(count, indexAnswers && os::runningUnderWine() ? 1 : kFileThreads, [&](size_t i) {
            checked[i] = checkBackup(index, backups, names[from + i]);
            return Error();
        });
        bool hashed = false;
        for (CheckedBackup& c : checked) {
            hashed = hashed || c.hashed;
            for (IndexedCopyCheck::Kept& k : c.kept) {
                if (k.vouched) {
                    index.keep(k.vouched);
                } else {
                    index.keep(std::move(k.key), std::move(k.remembered));
                }
            }
            if (c.info) out.push_back(std::move(*c.info));
        }
        hashedBefore = hashed;
        // A first listing of many backups takes minutes: what it hashed is
        // kept now and then, in case the window is closed before it ends.
        if (hashed && std::chrono::steady_clock::now() - lastWrite >= std::chrono::seconds(5)) {
            (void)index.writeSoFar(backups, names[from + count - 1]);
            lastWrite = std::chrono::steady_clock::now();
        }
        if (progress.report && hashed && std::chrono::steady_clock::now() - lastReport >= progress.interval) {
            std::vector<BackupInfo> soFar = out;
            sortNewestFirst(soFar);
            progress.report(soFar, from + count, names.size());
            lastReport = std::chrono::steady_clock::now();
        }
    }
    // Only a cache: a folder it cannot be written to lists as before, slower.
    (void)index.write(backups);
    sortNewestFirst(out);
    return out;
}

ManifestSteps manifestSteps(std::string_view folder, const BackupManifest& manifest) {
    return {.DataRoot = stepsFromEntries(joinPath(folder, kBackupFilesFolder, kNativeStyle), manifest.Entries),
            .ModFolder =
                stepsFromEntries(joinPath(folder, kBackupModFolderFilesFolder, kNativeStyle), manifest.ModFolderEntries)};
}

Error rollbackManifest(std::string_view folder, const BackupManifest& manifest, std::string_view dataRoot) {
    const ManifestSteps steps = manifestSteps(folder, manifest);
    if (Error e = applyInOrder(dataRoot, steps.DataRoot)) return e;
    if (Error e = applyInOrder(modFolderOf(dataRoot), steps.ModFolder)) return e;
    return makeStepsDurable(dataRoot, steps.DataRoot, steps.ModFolder);
}

}  // namespace qm
