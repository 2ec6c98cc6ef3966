// The one operation every change to a data root goes through: writes and
// removals backed up, recorded, applied, and put back on the first failure.
#include <gtest/gtest.h>

#include "core/operations/backup_store.h"
#include "core/operations/guarded_operation.h"
#include "core/operations/journal.h"
#include "core/operations/restore.h"
#include "platform/fault_injection.h"
#include "support/install_fixture.h"
#include "support/temp_dir.h"

namespace qm {
namespace {

using os::Op;

constexpr OperationTexts kTexts{
    .changedBefore = "changed before",
    .changedDuringBackup = "changed during backup",
    .room = {.backupTooLittle = "no room for backup", .targetTooLittle = "no room on target"},
    .rolledBack = "change failed and was rolled back: %w",
    .rollbackFailed = "change failed: %v; rollback failed: %v",
};

// A data root with a file to replace, one to remove and one nobody touches,
// and a change that writes one new file, replaces one and removes one.
class GuardedChangeTest : public ::testing::Test {
protected:
    // The files the change starts from.
    static void layOut(const std::string& dataRoot) {
        test::writeFile(dataRoot + "/kept.txt", "kept");
        test::writeFile(dataRoot + "/replaced.txt", "old bytes");
        test::writeFile(dataRoot + "/sub/removed.txt", "bytes only the backup will keep");
    }

    void SetUp() override {
        os::fault::reset();
        layOut(root());
        change.Operation = kOperationInstall;
        change.BackupKind = kKindBeforeInstall;
        change.DataRoot = root();
        Step removal;
        removal.What = Step::Kind::Remove;
        removal.Rel = "sub/removed.txt";
        change.Steps = {writeStep("replaced.txt", newBytes), removal, writeStep("new/added.txt", addedBytes)};
        before = test::InstallFixture::files(root());
    }
    void TearDown() override { os::fault::reset(); }

    std::string installer() const { return dir / "installer"; }
    std::string root() const { return dir / "data"; }

    test::TempDir dir;
    const std::string newBytes = "new bytes";
    const std::string addedBytes = "added";
    GuardedChange change;
    std::map<std::string, std::string> before;
};

TEST_F(GuardedChangeTest, WritesAndRemovalsAreBackedUpAndUndoneByTheBackup) {
    OperationOutcome out = RunGuardedChange(installer(), change, kTexts);
    ASSERT_FALSE(out.err) << out.err.message();
    EXPECT_TRUE(out.LeftBehind.empty());
    const std::map<std::string, std::string> after{
        {"kept.txt", "kept"}, {"replaced.txt", newBytes}, {"new/added.txt", addedBytes}};
    EXPECT_EQ(test::InstallFixture::files(root()), after);
    EXPECT_FALSE(readJournal(installer()).present);  // closed after the last step

    // The removed file's bytes are in the backup, which restores them.
    auto manifest = readValidateManifest(out.BackupFolder, true);
    ASSERT_FALSE(manifest.error()) << manifest.error().message();
    ASSERT_EQ(manifest.value().Entries.size(), 3u);
    EXPECT_TRUE(manifest.value().Entries[1].Existed);
    EXPECT_FALSE(manifest.value().Entries[2].Existed);
    RestoreResult restored = RestoreBackup(installer(), root(), out.BackupFolder);
    ASSERT_FALSE(restored.err) << restored.err.message();
    EXPECT_EQ(test::InstallFixture::files(root()), before);
}

// Whichever step fails, every path is put back, the removed file included,
// and the record is gone: nothing is left to undo.
TEST_F(GuardedChangeTest, AFailedStepPutsEveryPathBack) {
    // The steps' writes come last; a dry run on a copy counts the writes before them.
    uint64_t writesBeforeSteps = 0;
    {
        test::TempDir other;
        layOut(other / "data");
        GuardedChange dry = change;
        dry.DataRoot = other / "data";
        os::fault::reset();
        ASSERT_FALSE(RunGuardedChange(other / "installer", dry, kTexts).err);
        writesBeforeSteps = os::fault::calls(Op::Write) - 2;
    }
    for (uint64_t failed : {writesBeforeSteps + 1, writesBeforeSteps + 2}) {
        os::fault::reset();
        os::fault::failCall(Op::Write, failed, Error::make("disk gone"));
        OperationOutcome out = RunGuardedChange(installer(), change, kTexts);
        EXPECT_EQ(out.err.message(), "change failed and was rolled back: disk gone") << failed;
        EXPECT_NE(out.BackupFolder, "");
        EXPECT_EQ(test::InstallFixture::files(root()), before) << failed;
        EXPECT_FALSE(readJournal(installer()).present) << failed;
    }
}

TEST_F(GuardedChangeTest, ATargetThatChangedSincePlanningIsRefusedBeforeTheBackup) {
    auto planned = snapshot(root(), {"replaced.txt", "sub/removed.txt", "new/added.txt"});
    ASSERT_FALSE(planned.error());
    change.Planned = planned.value();
    test::writeFile(root() + "/replaced.txt", "edited by hand");
    OperationOutcome out = RunGuardedChange(installer(), change, kTexts);
    EXPECT_EQ(out.err.message(), "changed before");
    EXPECT_EQ(out.BackupFolder, "");
    EXPECT_FALSE(test::exists(installer() + "/backups"));
}

// The undo of an interrupted operation keeps the record it follows: the
// caller closes it once the undo is done.
TEST_F(GuardedChangeTest, KeepingTheExistingRecordNeitherWritesNorRemovesIt) {
    change.Record = RecordUse::KeepExisting;
    test::makeDirs(installer());
    const Journal existing = startJournal(kOperationRestore, root(), installer() + "/backups/x", {"replaced.txt"}, {});
    ASSERT_FALSE(writeJournal(installer(), existing));
    OperationOutcome out = RunGuardedChange(installer(), change, kTexts);
    ASSERT_FALSE(out.err) << out.err.message();
    JournalRead still = readJournal(installer());
    ASSERT_TRUE(still.present);
    EXPECT_TRUE(sameOperation(still.journal, existing));
}

}  // namespace
}  // namespace qm
