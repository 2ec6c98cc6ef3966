// The window's failure paths, end to end: what the player sees when an
// install or a restore fails, when another installer holds the target, when
// the backup list cannot be read, and when the window is closed mid-restore.
#include <gtest/gtest.h>

#include "app/player_notes.h"
#include "core/refusal.h"
#include "e2e/installer_driver.h"
#include "e2e/installer_fixture.h"
#include "main_windows/system/named_mutex.h"
#include "support/held_by_other_process.h"

namespace qm::e2e {
namespace {

class FailurePaths : public InstallerE2E {
protected:
    // Started, and a first install through the window, its box answered.
    void firstInstall(InstallerProcess& p) {
        readyForFirstInstall(p);
        Box done = install(p, true);
        InstallerProcess::answer(done.hwnd, IDOK);
        p.waitLeadIs("백업 1개 확인");
        p.setChecked(kFirstInstallBox, false);
        p.setText(kTargetField, firstRoot());
    }
    // Held by another process that lets others only read it: the installer
    // can copy it but never move it aside.
    std::string overlay() const { return firstRoot() + "\\hd\\overlays\\common\\shrine_combat.json"; }
};

TEST_F(FailurePaths, FailedInstallShowsTheLogAndChangesNothing) {
    InstallerProcess p;
    firstInstall(p);
    // With the same options as before, a half-done install could leave the same bytes and pass the
    // comparison below; a changed option lets such leftovers show.
    p.setChecked(shell::bonusBox(0), false);
    const auto before = test::InstallFixture::files(firstRoot());
    test::HeldFile held(overlay(), test::HeldFile::Sharing::Reading);
    ASSERT_TRUE(held.held());
    Box failed = install(p, true);
    EXPECT_EQ(failed.caption, "설치 실패");
    EXPECT_TRUE(startsWith(failed.text, "설치 실패: install failed and was rolled back: ")) << failed.text;
    const size_t logAt = failed.text.find("\n\n실패 로그: ");
    ASSERT_NE(logAt, std::string::npos) << failed.text;
    // The path is taken as everything after the marker, so the log must stay the last thing in the
    // box's text.
    const std::string log = failed.text.substr(logAt + std::string("\n\n실패 로그: ").size());
    EXPECT_TRUE(startsWith(log, installerFolder() + "\\")) << log;
    EXPECT_NE(log.find("_INSTALL_FAILED.log"), std::string::npos) << log;
    InstallerProcess::answer(failed.hwnd, IDOK);
    EXPECT_TRUE(test::exists(log));
    // Only the start is compared, because the status can carry further lines under the result.
    EXPECT_TRUE(startsWith(p.text(kStatusLabel), failed.text)) << p.text(kStatusLabel);
    EXPECT_EQ(test::InstallFixture::files(firstRoot()), before);
    EXPECT_TRUE(p.isEnabled(kInstallButton));
    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

TEST_F(FailurePaths, FailedRestoreAndAHeldTargetLock) {
    InstallerProcess p;
    firstInstall(p);
    const auto installed = test::InstallFixture::files(firstRoot());
    // Returns the result box still open; the caller has to answer it before going on.
    const auto restoreSelected = [&]() {
        Box confirm = press(p, kRestoreButton);
        InstallerProcess::answer(confirm.hwnd, IDYES);
        return waitBox(p);
    };
    {
        // The hold ends with this block, so the second restore can be stopped only by the mutex
        // and not by the file.
        test::HeldFile held(overlay(), test::HeldFile::Sharing::Reading);
        ASSERT_TRUE(held.held());
        Box failed = restoreSelected();
        EXPECT_EQ(failed.caption, "백업 복구");
        EXPECT_TRUE(startsWith(failed.text, "복구 실패: restore failed and was recovered: ")) << failed.text;
        InstallerProcess::answer(failed.hwnd, IDOK);
        EXPECT_TRUE(startsWith(p.text(kStatusLabel), failed.text)) << p.text(kStatusLabel);
    }
    EXPECT_EQ(test::InstallFixture::files(firstRoot()), installed);

    HANDLE lock = CreateMutexW(nullptr, FALSE, shell::targetMutexName(firstRoot()).c_str());
    // The mutex is created unowned and taken here without waiting; WAIT_OBJECT_0 shows that no one
    // else had it. It belongs to this thread, which must also release it.
    ASSERT_EQ(WaitForSingleObject(lock, 0), WAIT_OBJECT_0);
    Box refused = restoreSelected();
    EXPECT_EQ(refused.text, "복구 실패: another installer is using the same target\n" +
                                shell::lockHelp(qm::refused(Refusal::TargetInUse, "another installer is using the same target")));
    InstallerProcess::answer(refused.hwnd, IDOK);
    ReleaseMutex(lock);
    CloseHandle(lock);
    EXPECT_EQ(test::InstallFixture::files(firstRoot()), installed);
    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

TEST_F(FailurePaths, UnreadableBackupListIsReported) {
    // A file where the backups folder belongs cannot be listed.
    test::writeFile(installerFolder() + "\\backups", "not a folder");
    InstallerProcess p;
    ASSERT_TRUE(p.start(exe()));
    ASSERT_TRUE(p.waitForWindow());
    const std::string status = p.waitLead([](const std::string& t) { return startsWith(t, "백업 검사 실패: "); });
    EXPECT_TRUE(startsWith(status, "백업 검사 실패: ")) << status;
    EXPECT_EQ(p.comboCount(kBackupList), 0);
    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

TEST_F(FailurePaths, CloseDuringARestoreIsRefusedAndTheRestoreCompletes) {
    // Comes before the first install so that the larger files are the ones installed, which gives
    // the restore more work while the close arrives.
    makeAssetsLarge();
    InstallerProcess p;
    firstInstall(p);
    Box done = closeRefusedUntilDone(p, kRestoreButton);
    EXPECT_TRUE(startsWith(done.text, "복구 완료\n복구 직전 백업: ")) << done.text;
    // The one backup dates from before the first install, when no mod files were there, so a
    // completed restore leaves none; one cut short could leave some behind.
    EXPECT_EQ(installedFiles(firstRoot()), 0u);
    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

}  // namespace
}  // namespace qm::e2e
