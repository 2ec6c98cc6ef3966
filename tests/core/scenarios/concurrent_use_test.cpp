// The restore list refreshed while backups are being written: a listing may
// only ever show finished backups, each with every copy it records.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/operations/backup_store.h"
#include "core/operations/install_execution.h"
#include "core/game/target_resolution.h"
#include "support/install_fixture.h"

namespace qm {
namespace {

// One thread makes backups of the same paths in a row while the test's own thread lists them over
// and over, checking every listed backup against its manifest, until the writer raises the flag.
TEST(ConcurrentUse, ListingDuringBackupsShowsOnlyFinishedOnes) {
    test::InstallFixture f;
    const std::string root = ResolveTarget(f.mods(), true).value();
    const InstallPlan first = f.plan(root, test::allShrines(true, true));
    ASSERT_FALSE(ExecuteInstall(f.installer(), first).err);
    std::vector<std::string> rels;
    // Every backup here covers these paths, the install's own included, so one entry count fits
    // whichever backup a listing shows.
    for (const WriteOp& w : first.Writes) rels.push_back(w.Rel);

    // With the one the install made, 4 + 1 = 5 backups must be listed at the end.
    constexpr int kBackups = 4;
    std::atomic<bool> done{false};
    std::vector<std::string> made;
    std::thread writer([&] {
        for (int i = 0; i < kBackups; ++i) {
            BackupResult b = CreateBackup(f.installer(), root, kKindBeforeInstall, rels);
            EXPECT_FALSE(b.err) << b.err.message();
            made.push_back(b.Folder);
        }
        // Set after the last backup has returned, so the listings span all of the writing.
        done = true;
    });
    size_t listings = 0, mostSeen = 0;
    while (!done) {
        auto listed = ListBackups(f.installer());
        ASSERT_FALSE(listed.error()) << listed.error().message();
        ++listings;
        mostSeen = std::max(mostSeen, listed.value().size());
        for (const BackupInfo& b : listed.value()) {
            EXPECT_TRUE(test::exists(b.Folder + "/BACKUP_COMPLETE.txt")) << b.Folder;
            EXPECT_EQ(b.Manifest.Entries.size(), rels.size()) << b.Folder;
            for (const BackupEntry& e : b.Manifest.Entries) {
                // A path absent when the backup was made is recorded without a copy, so there is
                // no size to compare.
                if (e.Existed) {
                    EXPECT_EQ(test::readFile(b.Folder + "/files/" + e.Path).size(), size_t(e.Size)) << e.Path;
                }
            }
        }
    }
    writer.join();
    // A single listing could have come before any overlap with the writer and would prove little.
    EXPECT_GT(listings, 1u);
    // The first install's backup and every one made meanwhile are listed at the end.
    EXPECT_EQ(ListBackups(f.installer()).value().size(), size_t{kBackups} + 1);
    std::printf("%zu listings while %d backups were written, at most %zu backups seen\n", listings, kBackups, mostSeen);
}

}  // namespace
}  // namespace qm
