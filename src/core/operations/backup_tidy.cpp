/*
 * Decides which backups may be offered for deletion and adds up the disk room they take. tidyOffer
 * first marks, over the whole listing, the backups that must stay for their target, then goes
 * through it once and offers a backup only when no reason to keep it holds. All of it is worked
 * out from the arguments, and the result relies on the listing being newest first.
 */
#include "core/operations/backup_tidy.h"

#include <optional>

#include "core/files/paths.h"

namespace qm {

namespace {

constexpr int64_t kSecondsPerDay = 24 * 60 * 60;

bool named(const std::vector<std::string>& folders, const std::string& folder) {
    for (const std::string& f : folders) {
        if (samePath(f, folder)) return true;
    }
    return false;
}

// The listing's last backup of the target (the one its line marks as the
// untouched state), and its last one whose time can be read: an unreadable
// time sorts last, so the two may differ, and both stay.
std::vector<bool> oldestOfEachTarget(const std::vector<BackupInfo>& listed) {
    std::vector<bool> oldest(listed.size(), false);
    for (size_t i = 0; i < listed.size(); ++i) {
        const std::string& target = listed[i].Manifest.DataRoot;
        bool laterAny = false, laterReadable = false;
        for (size_t j = i + 1; j < listed.size(); ++j) {
            if (!samePath(listed[j].Manifest.DataRoot, target)) continue;
            laterAny = true;
            laterReadable = laterReadable || instantOf(listed[j].Manifest.CreatedAt).has_value();
        }
        const bool readable = instantOf(listed[i].Manifest.CreatedAt).has_value();
        // A backup with no recorded target cannot be grouped, so it stays. With three backups of
        // one target, the last of unreadable time, the last stays as nothing follows it, the
        // middle one as no readable one follows, and the first may go.
        oldest[i] = target.empty() || !laterAny || (readable && !laterReadable);
    }
    return oldest;
}

}  // namespace

uint64_t backupBytesOnDisk(const BackupManifest& manifest) {
    uint64_t bytes = 0;
    for (const auto* entries : {&manifest.Entries, &manifest.ModFolderEntries}) {
        for (const BackupEntry& e : *entries) {
            if (!e.Existed || e.Size <= 0) continue;
            const uint64_t size = static_cast<uint64_t>(e.Size);
            // Rounds up to whole clusters: 1 byte counts as 4096, 4097 bytes as 8192.
            bytes += (size + kTidyClusterBytes - 1) / kTidyClusterBytes * kTidyClusterBytes;
        }
    }
    return bytes;
}

TidyOffer tidyOffer(const std::vector<BackupInfo>& listed, const Instant& now, const std::vector<std::string>& pendingFolders) {
    TidyOffer offer;
    const std::vector<bool> oldest = oldestOfEachTarget(listed);
    const Instant monthAgo{.seconds = now.seconds - kTidyKeptDays * kSecondsPerDay, .nanoseconds = now.nanoseconds};
    for (size_t i = 0; i < listed.size(); ++i) {
        const BackupInfo& b = listed[i];
        const std::optional<Instant> at = instantOf(b.Manifest.CreatedAt);
        // The newest are counted across all targets together. The test of !at must come before *at
        // is read.
        const bool kept = i < kTidyKeptNewest || oldest[i] || !at || *at >= monthAgo || named(pendingFolders, b.Folder);
        if (kept) continue;
        offer.Bytes += backupBytesOnDisk(b.Manifest);
        offer.Offered.push_back(b);
    }
    return offer;
}

}  // namespace qm
