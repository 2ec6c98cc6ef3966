// Faults only a real Windows file system gives, run under Wine: a file that
// another process holds open without sharing, a read-only file, links that
// appear while an install runs, a backups folder that cannot be made. Each
// ends with a clear error, the player's files as before (or restorable from
// the backup the error names), and nothing lost.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <thread>

#include "core/operations/backup_store.h"
#include "core/files/file_write.h"
#include "core/operations/install_execution.h"
#include "core/operations/restore.h"
#include "core/game/target_resolution.h"
#include "platform/fault_injection.h"
#include "platform/wide.h"
#include "support/held_by_other_process.h"
#include "support/install_fixture.h"
#include "support/outcome_checks.h"

namespace qm {
namespace {

using os::Op;
using test::Files;
using test::HeldFile;

// A data root that holds a first install, and the second install planned on it.
class WindowsFaults : public ::testing::Test, public test::InstallFixture {
protected:
    void SetUp() override {
        os::fault::reset();
        root = ResolveTarget(mods(), true).value();
        ASSERT_FALSE(ExecuteInstall(installer(), plan(root, test::allShrines(true, true))).err);
        next = plan(root, test::allShrines(true, false));
        before = files(root);
        backupsBefore = ListBackups(installer()).value().size();
        os::fault::reset();  // calls are counted from here
    }
    void TearDown() override { os::fault::reset(); }

    std::string target(size_t write) const { return under(root, next.Writes[write].Rel); }
    // The files after a failed install: exactly as before, nothing left beside them.
    void expectUnchanged(const char* what) const {
        EXPECT_TRUE(files(root) == before) << what;
        EXPECT_TRUE(test::onlyCompleteBackupsListed(installer())) << what;
    }

    std::string root;
    InstallPlan next;
    Files before;
    size_t backupsBefore = 0;
};

// The error names the call and the file that failed, and the system's own
// reason, whose text differs between Windows versions and Wine: its code is
// compared.
void expectSystemError(const Error& e, const std::string& start, DWORD code, const char* what) {
    EXPECT_EQ(e.message().rfind(start + ": ", 0), 0u) << what << ": " << e.message();
    EXPECT_EQ(e.code(), static_cast<int64_t>(code)) << what << ": " << e.message();
}

// The backup's complete marker is the last of the files it opens for writing:
// the incomplete marker, fifty copies, the manifest, then it.
constexpr uint64_t kCompleteMarkerWrite = 3 + 50;

TEST_F(WindowsFaults, FileHeldOpenWithoutSharingBeforeTheInstall) {
    HeldFile held(target(3));
    ASSERT_TRUE(held.held());
    InstallResult r = ExecuteInstall(installer(), next);
    // The check of the target after planning reads every file.
    expectSystemError(r.err, "open " + target(3), ERROR_SHARING_VIOLATION, "held before the install");
    EXPECT_EQ(r.BackupFolder, "");
    held.release();
    expectUnchanged("held before the install");
    EXPECT_EQ(ListBackups(installer()).value().size(), backupsBefore);
}

// Reads are allowed, so the backup and the checks pass; the write cannot
// move the file aside, and the install is rolled back.
TEST_F(WindowsFaults, FileHeldOpenForReadingOnlyStopsTheWrites) {
    HeldFile held(target(3), HeldFile::Sharing::Reading);
    ASSERT_TRUE(held.held());
    InstallResult r = ExecuteInstall(installer(), next);
    expectSystemError(r.err, "install failed and was rolled back: open " + target(3), ERROR_SHARING_VIOLATION,
                      "held for reading only");
    EXPECT_NE(r.BackupFolder, "");
    held.release();
    expectUnchanged("held for reading only");
    EXPECT_EQ(ListBackups(installer()).value().size(), backupsBefore + 1);
}

// A scanner holds a target, letting others read it but not rename it, and
// lets go 1.5 s after the install has laid the file's new bytes beside it,
// so the install meets the hold when it moves the file aside: it waits it out.
TEST_F(WindowsFaults, AFileHeldForAMomentAsTheInstallMovesItIsWaitedFor) {
    const std::string held = target(3);
    HeldFile scanner(held, HeldFile::Sharing::Reading);
    ASSERT_TRUE(scanner.held());
    std::atomic<bool> finished{false};
    bool seen = false;
    // The new bytes are written just before the move and stay beside the
    // file until the move is done: a watcher cannot miss them.
    std::thread releaser([&] {
        while (!finished.load() && !(seen = test::exists(held + std::string(kInstallerTmpSuffix)))) Sleep(1);
        if (seen) Sleep(1500);
        scanner.release();
    });
    InstallResult r = ExecuteInstall(installer(), next);
    finished.store(true);
    releaser.join();
    ASSERT_TRUE(seen) << r.err.message();
    EXPECT_FALSE(r.err) << r.err.message();
    std::vector<std::string> leftovers;
    const Files now = test::withoutLeftovers(files(root), &leftovers);
    EXPECT_TRUE(leftovers.empty()) << leftovers.front();
    for (const WriteOp& w : next.Writes) EXPECT_EQ(now.at(w.Rel), w.Data) << w.Rel;
}

TEST_F(WindowsFaults, ReadOnlyTargetFilesAreReplacedWithoutLeftovers) {
    for (size_t i : {size_t{0}, size_t{20}}) {
        ASSERT_TRUE(SetFileAttributesW(os::widen(target(i)).c_str(), FILE_ATTRIBUTE_READONLY));
    }
    InstallResult r = ExecuteInstall(installer(), next);
    EXPECT_FALSE(r.err) << r.err.message();
    std::vector<std::string> leftovers;
    const Files now = test::withoutLeftovers(files(root), &leftovers);
    EXPECT_TRUE(leftovers.empty()) << leftovers.front();
    for (const WriteOp& w : next.Writes) EXPECT_EQ(now.at(w.Rel), w.Data) << w.Rel;
    // The backup holds the read-only files' bytes, and restoring them works too.
    RestoreResult back = RestoreBackup(installer(), root, r.BackupFolder);
    EXPECT_FALSE(back.err) << back.err.message();
    EXPECT_TRUE(files(root) == before);
}

// The folder is swapped whole for a link to a copy of itself: a followed link
// would find every file as planned and write into the copy, so only the
// refusal of the link keeps the copy as it was.
TEST_F(WindowsFaults, LinksThatAppearDuringTheInstallAreNeverFollowed) {
    const std::string elsewhere = dir / "elsewhere";
    const std::string markers = under(root, "hd/status_markers");
    struct Case {
        const char* name;
        std::string swapped;  // replaced by a link to a copy of it
        bool duringBackup;    // swapped as the backup writes its complete marker, else right before the install
    } cases[] = {
        {"inside the data root, after planning", markers, false},
        {"at the data root, after planning", root, false},
        // The check after the backup meets the link before any write.
        {"inside the data root, as the backup finishes", markers, true},
    };
    for (const Case& c : cases) {
        test::removeTree(elsewhere);
        const Files bait = files(c.swapped);
        for (const auto& [rel, data] : bait) test::writeFile(elsewhere + "/" + rel, data);
        const std::string moved = c.swapped + ".moved";
        bool linked = false;
        const auto swap = [&] {
            linked = MoveFileW(os::widen(c.swapped).c_str(), os::widen(moved).c_str()) &&
                     test::makeDirLink(elsewhere, c.swapped);
        };
        if (c.duringBackup) {
            os::fault::beforeCall(Op::OpenWrite, kCompleteMarkerWrite, swap);
        } else {
            swap();
        }
        InstallResult r = ExecuteInstall(installer(), next);
        os::fault::reset();
        ASSERT_TRUE(linked) << c.name;
        EXPECT_EQ(r.err.message(), "reparse point is not allowed") << c.name;
        EXPECT_TRUE(files(elsewhere) == bait) << c.name;
        EXPECT_EQ(r.BackupFolder != "", c.duringBackup) << c.name;
        // The link goes, the real folder comes back, and the backup (if any) restores the rest.
        test::removeTree(c.swapped);
        ASSERT_TRUE(MoveFileW(os::widen(moved).c_str(), os::widen(c.swapped).c_str())) << c.name;
        if (c.duringBackup) {
            EXPECT_EQ(test::restoreBringsBack(installer(), root, r.BackupFolder, before), "") << c.name;
        }
        EXPECT_TRUE(files(root) == before) << c.name;
    }
}

TEST_F(WindowsFaults, BackupsFolderThatCannotBeMadeStopsBeforeAnyWrite) {
    test::removeTree(installer() + "/backups");
    test::writeFile(installer() + "/backups", "a file where the folder should be");
    InstallResult r = ExecuteInstall(installer(), next);
    expectSystemError(r.err, "mkdir " + installer() + "\\backups", ERROR_DIRECTORY, "backups is a file");
    EXPECT_EQ(r.BackupFolder, "");
    expectUnchanged("backups is a file");
}

}  // namespace
}  // namespace qm
