/*
 * Drives RestoreBackup against a data folder that a real install has just filled. Each test starts
 * with an installed root and the backup taken before that install, then checks the returned error,
 * the files under the root and the backups on disk. A restore first checks the chosen backup, then
 * backs up the current state as "BeforeRestore", and then applies the entries, so a refusal must
 * leave no new backup. Failures come from fault injection that counts system calls, which makes
 * the order of those calls part of what is tested.
 */
#include <gtest/gtest.h>

#include "base/path_lexical.h"
#include "core/operations/backup_store.h"
#include "core/operations/disk_room.h"
#include "core/operations/install_execution.h"
#include "core/operations/restore.h"
#include "core/game/target_resolution.h"
#include "platform/fault_injection.h"
#include "support/install_fixture.h"

namespace qm {
namespace {

using os::Op;

class Restore : public ::testing::Test, public test::InstallFixture {
protected:
    // Faults are cleared before the install so that none left over can strike it. A fatal
    // assertion here makes gtest skip the test body, so tests can rely on root and firstBackup
    // being set.
    void SetUp() override {
        os::fault::reset();
        auto resolved = ResolveTarget(mods(), true);
        ASSERT_FALSE(resolved.error());
        root = resolved.value();
        InstallResult r = ExecuteInstall(installer(), plan(root, test::allShrines(true, true)));
        ASSERT_FALSE(r.err) << r.err.message();
        firstBackup = r.BackupFolder;
    }
    // The fault settings are shared by the whole process. An assertion that ends a test early
    // skips that test's own reset, but this one still runs.
    void TearDown() override { os::fault::reset(); }
    // firstBackup was taken when none of the installed files existed, so its entries are all
    // removals and it holds no copies of files.
    std::string root, firstBackup;
};

TEST_F(Restore, FirstInstallBackupRemovesEverythingAndCanBeUndone) {
    const auto installed = test::InstallFixture::files(root);
    // The fault counts in FailedApplyingIsRecovered rely on this number of files too.
    ASSERT_EQ(installed.size(), 50u);
    RestoreResult r = RestoreBackup(installer(), root, firstBackup);
    ASSERT_FALSE(r.err) << r.err.message();
    ASSERT_NE(r.BackupFolder, "");
    EXPECT_TRUE(test::InstallFixture::files(root).empty());
    EXPECT_TRUE(test::exists(under(root, "hd/status_markers/textures")));  // folders stay

    auto listed = ListBackups(installer());
    // The backup from SetUp plus the one the restore made of the installed state. The newest comes
    // first, so index 0 is the restore's own.
    ASSERT_EQ(listed.value().size(), 2u);
    EXPECT_EQ(listed.value()[0].Folder, r.BackupFolder);
    EXPECT_EQ(listed.value()[0].Manifest.Kind, "BeforeRestore");

    // The BeforeRestore backup holds copies of the fifty files, so restoring it writes them all
    // back and undoes the first restore.
    RestoreResult undo = RestoreBackup(installer(), root, r.BackupFolder);
    ASSERT_FALSE(undo.err) << undo.err.message();
    EXPECT_EQ(test::InstallFixture::files(root), installed);
}

TEST_F(Restore, RefusalsBeforeAnythingIsWritten) {
    const auto installed = test::InstallFixture::files(root);
    test::makeDirs(dir / "outside/backup");
    test::makeDirs(installer() + "/backups/deeper/nested");
    const char sep = separatorOf(kNativeStyle);
    struct Case {
        std::string data, folder, message;
    } cases[] = {
        {root, dir / "outside/backup", "backup folder is outside installer backups"},
        {root, installer() + "/backups/../../outside/backup", "backup folder is outside installer backups"},
        {root, installer() + "/backups/deeper/nested", "backup complete marker missing"},
        {root, installer() + "/backups", "backup complete marker missing"},
        {mods() + "/Other/Other.mpq/data", firstBackup, "backup dataRoot does not match selected target"},
    };
    // The first four folders fail on their place or on a missing marker. The last case uses a good
    // backup with a data root it was not made for.
    for (const Case& c : cases) {
        RestoreResult r = RestoreBackup(installer(), c.data, cleanPath(c.folder, kNativeStyle));
        EXPECT_EQ(r.err.message(), c.message) << c.folder;
        EXPECT_EQ(r.BackupFolder, "");
    }
    EXPECT_EQ(test::InstallFixture::files(root), installed);
    // Still just the backup from SetUp: no refused attempt added one, and the marker-less folders
    // made above under backups are not listed.
    EXPECT_EQ(ListBackups(installer()).value().size(), 1u);
    // The same root with a trailing separator matches.
    EXPECT_FALSE(RestoreBackup(installer(), root + sep, firstBackup).err);
}

TEST_F(Restore, ChangedCopiesAreRefusedBeforeWriting) {
    // A second install backs up the first install's files.
    InstallResult second = ExecuteInstall(installer(), plan(root, test::allShrines(false, false)));
    ASSERT_FALSE(second.err);
    const auto state = test::InstallFixture::files(root);
    // The copy must come from the second backup, because the first one has no copies to damage.
    const std::string copy = second.BackupFolder + "/files/hd/status_markers/textures/armorn0.texture";
    std::string bytes = test::readFile(copy);
    // Flipping one bit keeps the length, so the size check passes and the hash alone can expose
    // the change.
    bytes[0] ^= 1;
    test::writeFile(copy, bytes);
    EXPECT_EQ(RestoreBackup(installer(), root, second.BackupFolder).err.message(),
              "backup hash mismatch: hd/status_markers/textures/armorn0.texture");
    // Both size and hash are wrong now. The message is the one for the size, so the size is
    // checked before the hash.
    test::writeFile(copy, bytes + "longer");
    EXPECT_EQ(RestoreBackup(installer(), root, second.BackupFolder).err.message(),
              "backup file invalid: hd/status_markers/textures/armorn0.texture");
    EXPECT_EQ(test::InstallFixture::files(root), state);
}

TEST_F(Restore, FailedApplyingIsRecovered) {
    const auto installed = test::InstallFixture::files(root);
    // Removals: the new backup's incomplete marker, then the first removal of applying.
    os::fault::reset();
    // Calls are counted from the last reset; without it the removals made during SetUp's install
    // could use up the count.
    os::fault::failCall(Op::Remove, 2, Error::make("file locked"));
    RestoreResult r = RestoreBackup(installer(), root, firstBackup);
    os::fault::reset();
    EXPECT_EQ(r.err.message(), "restore failed and was recovered: file locked");
    // The new backup was complete before applying began, so its folder is reported even though the
    // restore failed.
    EXPECT_NE(r.BackupFolder, "");
    // This also sets up the second half: all fifty files must be back for its count of copies to
    // hold.
    EXPECT_EQ(test::InstallFixture::files(root), installed);

    // The second removal of applying fails, so the recovery must write the
    // first file back. Files opened for writing: the new backup's markers,
    // manifest and fifty copies, the operation record, then the recovery's
    // first write.
    os::fault::failCall(Op::Remove, 3, Error::make("file locked"));
    // The sum is 55: three marker and manifest files, fifty copies, one record, and then the write
    // that recovery needs to bring back the file removed first.
    os::fault::failCall(Op::OpenWrite, 3 + 50 + 1 + 1, Error::make("disk gone"), true);
    RestoreResult worse = RestoreBackup(installer(), root, firstBackup);
    os::fault::reset();
    EXPECT_EQ(worse.err.message(), "restore failed: file locked; recovery failed: disk gone");
}

TEST_F(Restore, DiskSpaceForTheNewBackupAndTheRestoredFiles) {
    auto manifest = readValidateManifest(firstBackup, true);
    ASSERT_FALSE(manifest.error());
    uint64_t existing = 0;
    // Adds up the sizes of the installed files, all of which the BeforeRestore backup has to copy.
    for (const auto& [rel, bytes] : test::InstallFixture::files(root)) existing += bytes.size();
    // The first install's backup restores nothing but removals.
    const uint64_t need = existing + kFreeSpaceMargin;
    struct Case {
        uint64_t backupFree, targetFree;
        const char* message;
    } cases[] = {
        {need, need, ""},
        {need - 1, need, "not enough free space for BeforeRestore backup"},
        {need, need - 1, "not enough free space on target volume for restore"},
    };
    for (const Case& c : cases) {
        // The two figures answer the free-space queries in order, the backup volume first and the
        // target second. One byte less than needed must fail on the matching volume, and the
        // target needs the full amount even when no bytes are restored.
        os::fault::setFreeSpace({c.backupFree, c.targetFree});
        EXPECT_EQ(checkRestoreDiskSpace(installer(), root, manifest.value()).message(), c.message);
    }
    // Restored bytes count on the target volume.
    BackupManifest withBytes = manifest.value();
    // Every entry of this backup is a removal, so one is turned into a file of 1000 bytes to be
    // written back. The target's need grows by exactly that: 999 extra bytes are refused and 1000
    // are enough.
    withBytes.Entries[0].Existed = true;
    withBytes.Entries[0].Size = 1000;
    os::fault::setFreeSpace({need, need + 999});
    EXPECT_EQ(checkRestoreDiskSpace(installer(), root, withBytes).message(), "not enough free space on target volume for restore");
    os::fault::setFreeSpace({need, need + 1000});
    EXPECT_FALSE(checkRestoreDiskSpace(installer(), root, withBytes));
    // A failed query passes up without a prefix.
    os::fault::reset();
    os::fault::failCall(Op::FreeSpace, 1, Error::make("device not ready"));
    EXPECT_EQ(checkRestoreDiskSpace(installer(), root, manifest.value()).message(), "device not ready");
}

}  // namespace
}  // namespace qm
