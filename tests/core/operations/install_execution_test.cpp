// Whole installs on real folders: resolution, plan, backup, writes, rollback.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include "base/path_lexical.h"
#include "core/operations/backup_store.h"
#include "core/operations/disk_room.h"
#include "core/files/file_write.h"
#include "core/operations/install_execution.h"
#include "core/payload/overlay_merge.h"
#include "core/game/target_resolution.h"
#include "platform/fault_injection.h"
#include "support/install_fixture.h"
#include "support/outcome_checks.h"
#include "support/payload_fixture.h"

namespace qm {
namespace {

using os::Op;

// Shared ground for tests that run real installs in temporary folders. A test resolves a data
// root, builds a plan against its present files and passes it to ExecuteInstall, so a plan has to
// be made after the last edit it should accept. Injected faults and call counts are global to the
// process; clearing them on both sides of a test keeps one test's armed failure out of the next.
class InstallExecution : public ::testing::Test, public test::InstallFixture {
protected:
    void SetUp() override { os::fault::reset(); }
    void TearDown() override { os::fault::reset(); }

    // The value is returned, so a fatal ASSERT can't be used here: gtest allows it only in
    // functions returning void. A failed resolution is reported and the call to value() still
    // follows.
    std::string firstInstallRoot() const {
        auto r = ResolveTarget(mods(), true);
        EXPECT_FALSE(r.error()) << r.error().message();
        return r.value();
    }
};

// Covers the path from an empty data root to a second install over existing files, with a foreign
// edit in between that must survive the merge.
TEST_F(InstallExecution, FirstInstallThenSecondInstallWithOtherOptions) {
    const std::string root = firstInstallRoot();
    const InstallPlan first = plan(root, test::allShrines(true, true));
    InstallResult r = ExecuteInstall(installer(), first);
    ASSERT_FALSE(r.err) << r.err.message();
    ASSERT_NE(r.BackupFolder, "");
    for (const WriteOp& w : first.Writes) EXPECT_EQ(test::readFile(under(root, w.Rel)), w.Data) << w.Rel;

    auto listed = ListBackups(installer());
    ASSERT_FALSE(listed.error());
    ASSERT_EQ(listed.value().size(), 1u);
    EXPECT_EQ(listed.value()[0].Folder, r.BackupFolder);
    EXPECT_EQ(listed.value()[0].Manifest.Kind, "BeforeInstall");
    // Paths that don't exist yet are recorded too, with Existed false, so that a restore knows to
    // remove them rather than to put bytes back.
    ASSERT_EQ(listed.value()[0].Manifest.Entries.size(), 50u);
    for (const BackupEntry& e : listed.value()[0].Manifest.Entries) EXPECT_FALSE(e.Existed) << e.Path;

    // Another mod edits an overlay between the two installs.
    const std::string combatPath = under(root, shrines[1].Overlay);
    std::string combat = test::readFile(combatPath);
    // The 13 characters replaced are exactly the searched text, opening bracket included. The new
    // object ends in a comma, so the array must already hold an entity, as it does after the first
    // install; in an empty array the comma would break the JSON.
    combat.replace(combat.find("\"entities\": ["), 13, "\"entities\": [{\"name\": \"other_mod\", \"id\": 42},");
    test::writeFile(combatPath, combat);

    ShrineOptions options = test::allShrines(true, false);
    options.Enabled[2] = false;
    // Planned after the foreign edit: a plan made before it would be refused because its target
    // had changed.
    const InstallPlan second = plan(root, options);
    InstallResult r2 = ExecuteInstall(installer(), second);
    ASSERT_FALSE(r2.err) << r2.err.message();
    auto doc = parseJSONFile(combatPath, kOverlayFileLimit);
    ASSERT_FALSE(doc.error());
    EXPECT_EQ(*doc.value()->find("entities")->asArray()[0].find("name"), JsonValue("other_mod"));
    // The switched-off shrine, index 2, must have lost its entity. The others keep an id derived
    // from their index, so index 3 gives kMarkerIdBase + 300.
    for (size_t i = 0; i < kShrineCount; ++i) {
        auto d = parseJSONFile(under(root, shrines[i].Overlay), kOverlayFileLimit);
        ASSERT_FALSE(d.error());
        const JsonValue* owned = findOwnedEntity(d.value(), shrines[i]);
        if (i == 2) {
            EXPECT_EQ(owned, nullptr);
            continue;
        }
        ASSERT_NE(owned, nullptr) << i;
        EXPECT_EQ(textForm(*owned->find("id")), std::to_string(kMarkerIdBase + 100 * i)) << i;
        EXPECT_EQ(*owned->find("components")->asArray()[0].find("filename"), JsonValue(particlePath(shrines[i].NameMarker)));
    }
    auto both = ListBackups(installer());
    ASSERT_EQ(both.value().size(), 2u);
    // The newest backup comes first. Its first entry existed this time, because the first install
    // had created that file.
    EXPECT_EQ(both.value()[0].Folder, r2.BackupFolder);
    EXPECT_TRUE(both.value()[0].Manifest.Entries[0].Existed);
}

TEST_F(InstallExecution, FailedWriteIsRolledBackEveryPlanPath) {
    const std::string root = firstInstallRoot();
    InstallResult r = ExecuteInstall(installer(), plan(root, test::allShrines(true, true)));
    ASSERT_FALSE(r.err);
    const auto before = test::InstallFixture::files(root);

    const InstallPlan next = plan(root, test::allShrines(true, false));
    // Files opened for writing: the backup's two markers, its manifest and
    // fifty copies, then the temporary file of each planned write.
    const uint64_t backupOpens = 3 + 50;
    // Counting starts again at zero, otherwise the files opened by the first install would be
    // included. The failing call is number 53 + 3 = 56, the third planned write, so there are
    // already changes to undo.
    os::fault::reset();
    os::fault::failCall(Op::OpenWrite, backupOpens + 3, Error::make("disk write failed"));
    InstallResult failed = ExecuteInstall(installer(), next);
    os::fault::reset();
    EXPECT_EQ(failed.err.message(), "install failed and was rolled back: disk write failed");
    // The backup was complete before the first write, so its folder is reported even though the
    // install failed.
    EXPECT_NE(failed.BackupFolder, "");
    EXPECT_EQ(test::InstallFixture::files(root), before);
}

// What an interrupted earlier write leaves stops the next install at that
// file, with the documented message, and changes none of the player's files.
// A temporary file is the installer's own and goes with the failed install,
// so that the one after works; a fallback file whose bytes exist nowhere else
// may be the only copy of them and stays until the player moves it.
TEST_F(InstallExecution, LeftoverOfAnInterruptedWriteStopsTheNextInstall) {
    const std::string root = firstInstallRoot();
    ASSERT_FALSE(ExecuteInstall(installer(), plan(root, test::allShrines(true, true))).err);
    const InstallPlan next = plan(root, test::allShrines(true, false));
    struct Case {
        std::string_view suffix;
        const char* message;
        bool stays;
    } cases[] = {
        {kInstallerTmpSuffix, "install failed and was rolled back: stale installer tmp exists", false},
        {kInstallerOldSuffix, "install failed and was rolled back: stale installer old exists", true},
    };
    for (const Case& c : cases) {
        const std::string leftover = under(root, next.Writes[4].Rel) + std::string(c.suffix);
        // Taken before the leftover is planted, so the comparison below has to filter leftovers
        // out of the later state: in the second case the file is still there.
        const auto before = test::InstallFixture::files(root);
        test::writeFile(leftover, "half written");
        InstallResult r = ExecuteInstall(installer(), next);
        EXPECT_EQ(r.err.message(), std::string(c.message) + ": " + cleanPath(leftover, kNativeStyle));
        EXPECT_EQ(test::withoutLeftovers(test::InstallFixture::files(root)), before);
        EXPECT_EQ(test::exists(leftover), c.stays);
        // The rollback succeeded, so no journal may remain to announce an unfinished operation.
        EXPECT_FALSE(test::exists(installer() + "/" + std::string(kJournalFile)));
        // The file that stays would stop the final install as well; it's removed here in the
        // player's place.
        if (c.stays) test::removeTree(leftover);
    }
    EXPECT_FALSE(ExecuteInstall(installer(), next).err);
}

TEST_F(InstallExecution, FailedRollbackCarriesBothErrors) {
    const std::string root = firstInstallRoot();
    const InstallPlan first = plan(root, test::allShrines(true, true));
    // The fifth write fails; the rollback's first removal (the second removal
    // after the backup's marker) fails too.
    os::fault::failCall(Op::OpenWrite, 3 + 5, Error::make("disk gone"));
    // Opens and removals are counted separately, so both faults can be armed up front. On a first
    // install there are no files to copy, which is why the backup opens only three files before
    // the planned writes.
    os::fault::failCall(Op::Remove, 2, Error::make("file locked"), true);
    InstallResult r = ExecuteInstall(installer(), first);
    os::fault::reset();
    EXPECT_EQ(r.err.message(), "install failed: disk gone; rollback also failed: file locked");
    EXPECT_NE(r.BackupFolder, "");
    EXPECT_EQ(ListBackups(installer()).value().size(), 1u);
    // Writes after the failed one may have finished on other threads; the
    // backup the message names covers every planned path, so it brings the
    // state before back whichever of them ran.
    EXPECT_EQ(test::restoreBringsBack(installer(), root, r.BackupFolder, {}), "");
}

// The plan remembers the state it was made from. A file appearing at a planned path afterwards is
// noticed before the backup starts, so not even the backups folder is created.
TEST_F(InstallExecution, TargetChangedAfterPlanningIsRefusedBeforeAnyBackup) {
    const std::string root = firstInstallRoot();
    const InstallPlan p = plan(root, test::allShrines(true, true));
    test::writeFile(under(root, "hd/status_markers/textures/armorn0.texture"), "someone else");
    InstallResult r = ExecuteInstall(installer(), p);
    EXPECT_EQ(r.err.message(), "target changed after preflight; installation stopped");
    EXPECT_EQ(r.BackupFolder, "");
    EXPECT_FALSE(test::exists(installer() + "/backups"));
}

TEST_F(InstallExecution, TargetChangedDuringTheBackupWritesNothing) {
    const std::string root = firstInstallRoot();
    const InstallPlan p = plan(root, test::allShrines(true, true));
    // The manifest is the backup's second file opened for writing.
    os::fault::beforeCall(Op::OpenWrite, 2, [&] { test::writeFile(under(root, shrines[3].Overlay), "{}"); });
    // The hook edits the overlay once the backup is under way, after the first comparison has
    // passed, so only the comparison following the backup can catch it.
    InstallResult r = ExecuteInstall(installer(), p);
    EXPECT_EQ(r.err.message(), "target changed during backup; no files were written");
    EXPECT_NE(r.BackupFolder, "");
    EXPECT_EQ(ListBackups(installer()).value().size(), 1u);
    // The single file is the one the hook wrote; none of the planned writes reached the data root.
    EXPECT_EQ(test::InstallFixture::files(root).size(), 1u);
}

// Starts from a finished install, so the next plan replaces files that have bytes to back up. For
// example, 300 existing and 200 incoming bytes need 300 plus the margin on the backup volume and
// 500 plus the margin on the target.
class DiskSpace : public InstallExecution {
protected:
    void SetUp() override {
        InstallExecution::SetUp();
        root = firstInstallRoot();
        ASSERT_FALSE(ExecuteInstall(installer(), plan(root, test::allShrines(true, true))).err);
        next = plan(root, test::allShrines(false, false));
        for (const WriteOp& w : next.Writes) {
            existing += test::readFile(under(root, w.Rel)).size();
            incoming += w.Data.size();
        }
    }
    std::string root;
    InstallPlan next;
    uint64_t existing = 0, incoming = 0;
};

TEST_F(DiskSpace, EachVolumeAgainstItsOwnNeed) {
    const uint64_t backupNeed = existing + kFreeSpaceMargin;
    const uint64_t targetNeed = existing + incoming + kFreeSpaceMargin;
    struct Case {
        uint64_t backupFree, targetFree;
        const char* message;
    } cases[] = {
        {backupNeed, targetNeed, ""},
        {backupNeed - 1, targetNeed, "not enough free space for backup"},
        {backupNeed, targetNeed - 1, "not enough free space on target volume"},
        {targetNeed, targetNeed, ""},
    };
    // The two values answer the queries in order, backup volume first. The last case gives both
    // the larger need and passes, which shows that the needs aren't added together.
    for (const Case& c : cases) {
        os::fault::setFreeSpace({c.backupFree, c.targetFree});
        EXPECT_EQ(checkDiskSpace(installer(), next).message(), c.message) << c.backupFree << " " << c.targetFree;
    }
    os::fault::setFreeSpace({backupNeed - 1});
    // The same check runs inside the install, ahead of the backup, so a refusal leaves no backup
    // folder to report.
    InstallResult r = ExecuteInstall(installer(), next);
    EXPECT_EQ(r.err.message(), "not enough free space for backup");
    EXPECT_EQ(r.BackupFolder, "");
}

TEST_F(DiskSpace, QueryFailuresAreWrapped) {
    os::fault::reset();
    os::fault::failCall(Op::FreeSpace, 1, Error::make("device not ready"));
    EXPECT_EQ(checkDiskSpace(installer(), next).message(), "backup disk-space check failed: device not ready");
    // Clears the count as well as the fault, so that call 2 below is the target query of the next
    // check.
    os::fault::reset();
    os::fault::failCall(Op::FreeSpace, 2, Error::make("device not ready"));
    EXPECT_EQ(checkDiskSpace(installer(), next).message(), "target disk-space check failed: device not ready");
}

#ifdef _WIN32
// Needs a drive letter from Q to Y that has no volume; if all are mapped, the test fails instead
// of passing without having checked anything.
TEST_F(DiskSpace, DataRootOnAMissingDriveHasNoAncestor) {
    std::string path;
    for (char drive : std::string("QRSTUVWXY")) {
        if (GetDriveTypeA((std::string(1, drive) + ":\\").c_str()) == DRIVE_NO_ROOT_DIR) {
            path = std::string(1, drive) + ":\\Games\\mods\\x.mpq\\data";
            break;
        }
    }
    ASSERT_NE(path, "") << "every drive letter is mapped";
    EXPECT_EQ(existingAncestor(path).error().message(), "no existing ancestor for disk check");
    // Only the data root moves to the absent drive; the installer's folder stays where it was. The
    // error arrives without the target check's prefix, unlike a failed free-space query.
    InstallPlan elsewhere = next;
    elsewhere.DataRoot = path;
    EXPECT_EQ(checkDiskSpace(installer(), elsewhere).message(), "no existing ancestor for disk check");
}
#endif

}  // namespace
}  // namespace qm
