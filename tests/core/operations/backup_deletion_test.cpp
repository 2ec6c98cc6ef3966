// Backups deleted on request: what the rule offers goes, each whole or not
// at all; a record's backup stays; a deletion cut off is finished later and
// never listed meanwhile.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/path_lexical.h"
#include "core/operations/backup_deletion.h"
#include "core/operations/journal.h"
#include "platform/fault_injection.h"
#include "support/old_backups.h"
#include "support/sweep_tally.h"
#include "support/swept_targets.h"
#include "support/temp_dir.h"

namespace qm {
namespace {

using os::Op;

// Sorted, so that comparisons do not depend on the order in which backups are listed.
std::vector<std::string> foldersOf(const std::vector<BackupInfo>& backups) {
    std::vector<std::string> out;
    for (const BackupInfo& b : backups) out.push_back(b.Folder);
    std::sort(out.begin(), out.end());
    return out;
}

// Takes a copy, so the fixture's own lists keep their order and indexes such as offered[0] stay
// meaningful.
std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// The folder a backup is moved into before its files are removed; what is left there belongs to an
// unfinished deletion.
std::string deletingOf(const test::OldBackups& f) { return joinPath(f.installer, kDeletedBackupsFolder, kNativeStyle); }

// Writes an operation record that names backup, which protects it from deletion. The name picks
// the record file, the running journal by default. A failed write marks the test as failed but
// returns only from this helper.
void writeRecord(const test::OldBackups& f, const std::string& backup, std::string_view name = kJournalFile) {
    const Journal j = startJournal(kOperationInstall, f.targetA, backup, {"hd/a.json"}, {});
    ASSERT_FALSE(writeJournal(f.installer, j, name));
}

class BackupDeletion : public ::testing::Test {
protected:
    // Must stay declared before f, which is built from its path; members are initialised in order
    // of declaration.
    test::TempDir dir;
    test::OldBackups f{dir.path()};
};

TEST_F(BackupDeletion, WhatTheRuleOffersGoesAndTheRestStays) {
    auto offer = currentTidyOffer(f.installer);
    ASSERT_TRUE(offer.ok()) << offer.error().message();
    EXPECT_EQ(foldersOf(offer.value().Offered), sorted(f.offered));
    // Each offered backup takes 8192 bytes on disk, so three of them would make 24576.
    EXPECT_EQ(offer.value().Bytes, f.offered.size() * 8192u);
    const DeletionResult done = DeleteBackups(f.installer, offer.value().Offered);
    ASSERT_FALSE(done.err) << done.err.message();
    EXPECT_EQ(sorted(done.Deleted), sorted(f.offered));
    EXPECT_EQ(done.Bytes, offer.value().Bytes);
    EXPECT_TRUE(done.Kept.empty());
    // Both the list and the folders on disk are compared, since a backup could vanish from the one
    // and remain in the other.
    EXPECT_EQ(foldersOf(ListBackups(f.installer).value()), sorted(f.kept));
    EXPECT_EQ(test::foldersInBackups(f.installer), sorted(f.kept));
    // A deletion that ran to its end leaves no holding folder behind.
    EXPECT_FALSE(test::exists(deletingOf(f)));
    // Nothing more to offer: the rule keeps everything left.
    EXPECT_TRUE(currentTidyOffer(f.installer).value().Offered.empty());
}

// Both record files count, the journal and the finished one, so each of the first two backups
// drops out of the offer.
TEST_F(BackupDeletion, ARecordsBackupIsNeverOffered) {
    writeRecord(f, f.offered[0]);
    writeRecord(f, f.offered[1], kFinishedFile);
    auto offer = currentTidyOffer(f.installer);
    ASSERT_TRUE(offer.ok()) << offer.error().message();
    std::vector<std::string> expected(f.offered.begin() + 2, f.offered.end());
    EXPECT_EQ(foldersOf(offer.value().Offered), sorted(expected));
}

// An offer can be out of date by the time it is accepted, so DeleteBackups reads the records
// again. The backup named since then is reported in Kept, without an error, and the others still
// go.
TEST_F(BackupDeletion, ARecordWrittenAfterTheOfferKeepsItsBackup) {
    auto offer = currentTidyOffer(f.installer);
    ASSERT_TRUE(offer.ok()) << offer.error().message();
    writeRecord(f, f.offered[2]);
    const DeletionResult done = DeleteBackups(f.installer, offer.value().Offered);
    ASSERT_FALSE(done.err) << done.err.message();
    EXPECT_EQ(done.Kept, std::vector<std::string>{f.offered[2]});
    EXPECT_EQ(done.Deleted.size(), f.offered.size() - 1);
    const std::vector<std::string> listed = foldersOf(ListBackups(f.installer).value());
    EXPECT_TRUE(std::count(listed.begin(), listed.end(), f.offered[2]));
}

// A missing folder is neither an error nor counted in Deleted, and it does not stop the rest.
TEST_F(BackupDeletion, ABackupGoneSinceTheOfferIsPassedOver) {
    auto offer = currentTidyOffer(f.installer).value();
    test::removeTree(f.offered[0]);
    const DeletionResult done = DeleteBackups(f.installer, offer.Offered);
    ASSERT_FALSE(done.err) << done.err.message();
    EXPECT_EQ(done.Deleted.size(), f.offered.size() - 1);
    EXPECT_EQ(test::foldersInBackups(f.installer), sorted(f.kept));
}

// A record that cannot be read might name any backup, so none may be offered or deleted until it
// can be.
TEST_F(BackupDeletion, AnUnreadableRecordOffersNothing) {
    test::writeFile(joinPath(f.installer, kJournalFile, kNativeStyle), "{ not a record");
    auto offer = currentTidyOffer(f.installer);
    ASSERT_FALSE(offer.ok());
    EXPECT_TRUE(offer.error().contains("operation record cannot be read"));
    // Nor does a deletion asked for anyway remove anything.
    auto listed = ListBackups(f.installer).value();
    // The whole listing is asked for, not an offer, to show that DeleteBackups makes the check
    // itself.
    const DeletionResult done = DeleteBackups(f.installer, listed);
    EXPECT_TRUE(done.err.contains("operation record cannot be read"));
    EXPECT_TRUE(done.Deleted.empty());
    EXPECT_EQ(test::foldersInBackups(f.installer).size(), f.kept.size() + f.offered.size());
}

// The folder exists, so it is refused for where it lies and not passed over as already gone.
TEST_F(BackupDeletion, AFolderOutsideTheBackupsIsRefused) {
    BackupInfo foreign;
    foreign.Folder = cleanPath(dir / "elsewhere/backup", kNativeStyle);
    test::makeDirs(foreign.Folder);
    const DeletionResult done = DeleteBackups(f.installer, {foreign});
    EXPECT_TRUE(done.err.contains("not a backup of this installer"));
    EXPECT_TRUE(test::exists(foreign.Folder));
}

// A removal cut off after the rename: the backup is out of the list at once,
// and what is left of it goes at the next start.
TEST_F(BackupDeletion, ARemovalCutOffIsNeverListedAndFinishedLater) {
    auto offer = currentTidyOffer(f.installer).value();
    os::fault::reset();
    // The first removal inside the moved folder succeeds; the second and all later ones fail, as
    // if the disk had gone for good.
    os::fault::failCall(Op::RemoveIn, 2, Error::make("the disk is gone"), true);
    const DeletionResult done = DeleteBackups(f.installer, offer.Offered);
    // The faults must be off before the checks, which use the disk themselves.
    os::fault::reset();
    ASSERT_TRUE(done.err.contains("the disk is gone"));
    // The rename decides: once moved, the backup counts as deleted although its files are not all
    // gone, and no further one is started.
    ASSERT_EQ(done.Deleted.size(), 1u);
    EXPECT_EQ(test::foldersInBackups(f.installer).size(), f.kept.size() + f.offered.size() - 1);
    // The rest lies in the holding folder under the backup's own name.
    EXPECT_TRUE(test::exists(joinPath(deletingOf(f), lastElement(done.Deleted[0]), kNativeStyle)));
    // An empty text means that no problem was found.
    EXPECT_EQ(test::wholeOrGoneProblem(f), "");
    EXPECT_EQ(test::nextStartProblem(f), "");
}

// Finishing removes folders in the holding folder with all they contain, but leaves a plain file
// there alone.
TEST_F(BackupDeletion, WhatIsNotAMovedFolderStaysBesideTheBackups) {
    test::writeFile(joinPath(deletingOf(f), "note.txt", kNativeStyle), "the player's");
    test::writeFile(joinPath(deletingOf(f), "moved/files/hd/a.json", kNativeStyle), "x");
    ASSERT_FALSE(finishBackupDeletions(f.installer));
    EXPECT_EQ(test::readFile(joinPath(deletingOf(f), "note.txt", kNativeStyle)), "the player's");
    EXPECT_FALSE(test::exists(joinPath(deletingOf(f), "moved", kNativeStyle)));
}

// Every call of a tidying fails in turn, and every later one with it: each
// backup is then listed whole or gone, none the rule keeps is gone, and the
// next start and tidying end with exactly the kept ones.
TEST_F(BackupDeletion, AFailureAtAnyCallLeavesEachBackupWholeOrGone) {
    const std::vector<BackupInfo> offered = currentTidyOffer(f.installer).value().Offered;
    // Every run starts from this image, restored to the same path, so the folders in offered stay
    // valid.
    const test::FolderImage start = test::captureFolder(dir.path());
    os::fault::reset();
    ASSERT_FALSE(DeleteBackups(f.installer, offered).err);
    // A run without faults gives the number of calls, and so the range of points at which to fail.
    const uint64_t total = os::fault::calls(Op::Any);
    os::fault::reset();
    // With a stride above 1 only some of the calls are tried, which shortens the sweep.
    const uint64_t stride = test::strideFromEnvironment(1, 3, 7);
    test::SweepTally t;
    uint64_t failed = 0;
    for (uint64_t n = 1; n <= total; n += stride) {
        test::restoreFolder(dir.path(), start);
        os::fault::reset();
        os::fault::failCall(Op::Any, n, Error::make("the disk is gone"), true);
        // Counted and not asserted: what must hold for each run is the state left on disk, whether
        // or not an error was returned.
        failed += DeleteBackups(f.installer, offered).err ? 1 : 0;
        os::fault::reset();
        ++t.runs;
        std::string problem = test::wholeOrGoneProblem(f);
        // Runs only when the first check found nothing, so the earlier problem is the one
        // reported.
        if (problem.empty()) problem = test::nextStartProblem(f);
        if (problem.empty()) {
            ++t.kept;
        } else if (t.broken.size() < 10) {
            t.broken.push_back("failed from call " + std::to_string(n) + ": " + problem);
        }
    }
    std::printf("tidying: %llu calls, %llu runs, %llu failed\n", static_cast<unsigned long long>(total),
                static_cast<unsigned long long>(t.runs), static_cast<unsigned long long>(failed));
    t.reached = {{"runs that failed", failed, 10}};
    test::expectAllKept(t);
}

}  // namespace
}  // namespace qm
