/*
 * Builds a backups folder with backups of chosen ages and judges what a deletion, finished or cut
 * off, leaves of it. The constructor makes real backups through CreateBackup, rewrites their
 * recorded times, and sorts their folders into kept and offered, the expectation both checks
 * compare against. wholeOrGoneProblem only reads and accepts any moment in between;
 * nextStartProblem finishes the deletion and tidies again, so it changes the folder it judges.
 * Both return the first problem as text, or an empty text when none is found.
 */
#include "support/old_backups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "base/path_lexical.h"
#include "core/operations/backup_deletion.h"
#include "core/operations/backup_store.h"
#include "platform/platform.h"
#include "support/temp_dir.h"

namespace qm::test {

std::string daysAgo(double days) {
    using namespace std::chrono;
    // The difference is floored to whole seconds, then to midnight UTC, so the time of day left
    // over is never negative. With days = 1.5, 129600 seconds are taken off: at 06:00 on the 10th
    // that gives 18:00 on the 8th.
    const auto at = floor<seconds>(system_clock::now() - duration_cast<seconds>(duration<double>(days * 86400.0)));
    const auto day = floor<std::chrono::days>(at);
    const year_month_day ymd{day};
    const hh_mm_ss hms{at - day};
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), static_cast<int>(hms.hours().count()),
                  static_cast<int>(hms.minutes().count()), static_cast<int>(hms.seconds().count()));
    return buf;
}

// The backup is made now and only its manifest is aged afterwards; the folder keeps the name
// CreateBackup gave it. The data file is overwritten on each call, so a target's backups differ by
// their bytes.
std::string makeBackupAt(const std::string& installer, const std::string& dataRoot, const std::string& createdAt,
                         const std::string& bytes) {
    writeFile(dataRoot + "/hd/a.json", bytes);
    BackupResult b = CreateBackup(installer, dataRoot, kKindBeforeInstall, {"hd/a.json"});
    EXPECT_FALSE(b.err) << b.err.message();
    const std::string manifest = joinPath(b.Folder, kManifestFile, kNativeStyle);
    std::string text = readFile(manifest);
    // Replaced as plain text, so createdAt may have another length or be no time at all. Only the
    // first occurrence changes.
    const size_t at = text.find(b.Manifest.CreatedAt);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) writeFile(manifest, text.replace(at, b.Manifest.CreatedAt.size(), createdAt));
    return b.Folder;
}

OldBackups::OldBackups(const std::string& installerFolder, const std::string& mods, size_t copyBytes)
    : installer(cleanPath(installerFolder, kNativeStyle)),
      targetA(cleanPath(mods + "/A/A.mpq/data", kNativeStyle)),
      targetB(cleanPath(mods + "/B/B.mpq/data", kNativeStyle)) {
    // Files each new folder under the outcome expected of it. The time is part of the bytes, and
    // copyBytes only makes the copy larger.
    const auto make = [&](const std::string& target, const std::string& when, bool keep) {
        const std::string folder = makeBackupAt(installer, target, when, "bytes of " + when + std::string(copyBytes, 'x'));
        (keep ? kept : offered).push_back(folder);
    };
    // The oldest of each target, then what neither the month nor the newest twenty keep.
    make(targetA, daysAgo(400), true);
    make(targetB, daysAgo(300), true);
    make(targetB, "long ago", true);  // a time that cannot be read
    // Ages 203 to 200 days, then 151 and 150 for the other target: the six backups offered for
    // deletion, against 23 kept.
    for (int i = 0; i < 4; ++i) make(targetA, daysAgo(203 - i), false);
    for (int i = 0; i < 2; ++i) make(targetB, daysAgo(151 - i), false);
    // Seventeen older than the month, kept as among the newest twenty, then three of this month.
    for (int i = 0; i < 17; ++i) make(i % 2 ? targetB : targetA, daysAgo(56 - i), true);
    for (int i = 0; i < 3; ++i) make(targetA, daysAgo(3 - i), true);
}

std::vector<std::string> foldersInBackups(const std::string& installer) {
    std::vector<std::string> out;
    const std::string backups = joinPath(installer, kBackupsFolder, kNativeStyle);
    auto entries = os::listDir(backups);
    // A backups folder that cannot be listed counts as holding none; loose files in it are passed
    // over.
    if (!entries.ok()) return out;
    for (const os::DirEntry& e : entries.value()) {
        if (e.isDir) out.push_back(joinPath(backups, e.name, kNativeStyle));
    }
    std::sort(out.begin(), out.end());
    return out;
}

namespace {

std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<std::string> listedFolders(const std::string& installer) {
    std::vector<std::string> out;
    auto listed = ListBackups(installer);
    // The message stands in as an entry that equals no folder, so a failed listing is not taken
    // for an empty one.
    if (!listed.ok()) return {"the listing fails: " + listed.error().message()};
    for (const BackupInfo& b : listed.value()) out.push_back(b.Folder);
    return sorted(out);
}

bool contains(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

}  // namespace

// An offered backup may be there or gone, but a folder still on disk must be listed as a backup,
// which catches one deleted halfway.
std::string wholeOrGoneProblem(const OldBackups& f) {
    const std::vector<std::string> listed = listedFolders(f.installer);
    for (const std::string& folder : foldersInBackups(f.installer)) {
        if (!contains(listed, folder)) return "a folder in the backups is no whole backup: " + folder;
    }
    for (const std::string& folder : f.kept) {
        if (!contains(listed, folder)) return "a backup the rule keeps is gone: " + folder;
    }
    for (const std::string& folder : listed) {
        if (!contains(f.kept, folder) && !contains(f.offered, folder)) return "a backup nobody made is listed: " + folder;
    }
    return "";
}

std::string nextStartProblem(const OldBackups& f) {
    if (Error e = finishBackupDeletions(f.installer)) return "the next start cannot finish: " + e.message();
    if (exists(joinPath(f.installer, kDeletedBackupsFolder, kNativeStyle))) return "the folder beside the backups stays";
    if (std::string p = wholeOrGoneProblem(f); !p.empty()) return "after the next start: " + p;
    auto offer = currentTidyOffer(f.installer);
    if (!offer.ok()) return "the next offer fails: " + offer.error().message();
    const DeletionResult done = DeleteBackups(f.installer, offer.value().Offered);
    if (done.err) return "the next tidying fails: " + done.err.message();
    // Now the match must be exact: the offered backups have to be gone too. Kept is in the order
    // of making, hence the sorting.
    if (listedFolders(f.installer) != sorted(f.kept)) return "the next tidying leaves other backups than the kept ones";
    // The listing alone could pass over a folder that is no backup, so the disk is compared as
    // well.
    if (foldersInBackups(f.installer) != sorted(f.kept)) return "the next tidying leaves folders beside the kept backups";
    if (exists(joinPath(f.installer, kDeletedBackupsFolder, kNativeStyle))) return "the folder beside the backups stays after the next tidying";
    return "";
}

}  // namespace qm::test
