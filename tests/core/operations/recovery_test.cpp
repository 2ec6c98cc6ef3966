// The recovery of an operation a crash cut off: the recorded backup
// restored byte for byte, or nothing changed when the record and its backup
// disagree or a leftover holds bytes found nowhere else.
#include <gtest/gtest.h>

#include "base/path_lexical.h"
#include "core/operations/backup_store.h"
#include "core/operations/install_execution.h"
#include "core/operations/journal.h"
#include "core/operations/recovery.h"
#include "support/interrupted.h"

namespace qm {
namespace {

using Recovery = test::InstalledTarget;

TEST_F(Recovery, AnInterruptedInstallIsUndoneByteForByte) {
    const Journal j = interruptedInstall();
    ASSERT_EQ(j.Operation, "install");
    ASSERT_NE(files(root), before);
    RecoveryResult r = RecoverInterrupted(installer(), j);
    ASSERT_FALSE(r.err) << r.err.message();
    EXPECT_TRUE(r.Kept.empty());
    EXPECT_EQ(files(root), before);  // no leftover either
    EXPECT_FALSE(test::exists(journalPath()));
    EXPECT_EQ(ListBackups(installer()).value().front().Folder, r.BackupFolder);  // the state undone, kept
    EXPECT_FALSE(ExecuteInstall(installer(), next).err);
}

TEST_F(Recovery, AFallbackFileWithBytesFoundNowhereElseStopsItUnchanged) {
    const Journal j = interruptedInstall();
    const std::string foreign = under(root, next.Writes[11].Rel) + ".tlv_installer_old";
    test::writeFile(foreign, "bytes no backup holds");
    const test::Files interrupted = files(root);
    RecoveryResult r = RecoverInterrupted(installer(), j);
    EXPECT_EQ(r.err.message(), "leftover fallback file holds bytes found in no backup; nothing was changed: " +
                                   cleanPath(foreign, kNativeStyle));
    ASSERT_EQ(r.Kept.size(), 1u);
    EXPECT_EQ(files(root), interrupted);
    EXPECT_TRUE(test::exists(journalPath()));
}

TEST_F(Recovery, ARecordThatDoesNotMatchItsBackupChangesNothing) {
    Journal j = interruptedInstall();
    const test::Files interrupted = files(root);
    j.Paths.pop_back();
    EXPECT_EQ(RecoverInterrupted(installer(), j).err.message(), "the recorded backup does not match the operation record");
    test::writeFile(j.BackupFolder + "/files/" + next.Writes[0].Rel, "changed copy");
    j = readJournal(installer()).journal;
    EXPECT_TRUE(RecoverInterrupted(installer(), j).err.contains("the recorded backup cannot be used: backup "));
    EXPECT_EQ(files(root), interrupted);
}

// An interrupted restore is undone from the backup it made first.
TEST_F(Recovery, AnInterruptedRestoreIsUndone) {
    const std::string first = ListBackups(installer()).value().front().Folder;
    BackupResult beforeRestore = CreateBackup(installer(), root, kKindBeforeRestore, planRels(next.Writes),
                                              {std::string("modinfo.json")});
    ASSERT_FALSE(beforeRestore.err);
    ASSERT_FALSE(writeJournal(installer(), startJournal(kOperationRestore, root, beforeRestore.Folder,
                                                         planRels(next.Writes), {"modinfo.json"})));
    // Half of the first install's backup applied: files removed, modinfo.json too.
    for (size_t i = 0; i < 25; ++i) test::removeTree(under(root, next.Writes[i].Rel));
    test::removeTree(mods() + "/Talvrin/Talvrin.mpq/modinfo.json");
    auto read = readJournal(installer());
    ASSERT_FALSE(read.err) << read.err.message();
    RecoveryResult r = RecoverInterrupted(installer(), read.journal);
    ASSERT_FALSE(r.err) << r.err.message();
    EXPECT_EQ(files(root), before);
    EXPECT_TRUE(test::exists(mods() + "/Talvrin/Talvrin.mpq/modinfo.json"));
    EXPECT_FALSE(test::exists(journalPath()));
    (void)first;
}
}  // namespace
}  // namespace qm
