// An install killed in the middle of its writes, and the next start that
// offers to undo it.
#include <gtest/gtest.h>

#include "core/catalogue.h"
#include "core/journal.h"
#include "e2e/installer_driver.h"
#include "e2e/installer_fixture.h"
#include "support/outcome_checks.h"

namespace qm::e2e {
namespace {

TEST_F(InstallerE2E, AnInstallKilledMidwayIsUndoneAtTheNextStart) {
    makeAssetsLarge();
    const std::string journal = installerFolder() + "\\" + std::string(kJournalFile);
    const std::string mpq = mods() + "\\Talvrin\\Talvrin.mpq";
    test::Files before;
    {
        InstallerProcess p;
        readyForFirstInstall(p);
        Box done = install(p, true);
        InstallerProcess::answer(done.hwnd, IDOK);
        before = test::InstallFixture::files(mpq);
        ASSERT_EQ(before.size(), 51u);  // fifty files and modinfo.json

        // A second install with other options, killed once its first overlay is written.
        p.setChecked(kFirstInstall, false);
        p.setText(kTarget, firstRoot());
        for (size_t i = 0; i < kShrineCount; ++i) p.setChecked(201 + 2 * static_cast<int>(i), false);
        const std::string overlay = firstRoot() + "\\" + std::string(shrines[0].Overlay);
        Box confirm = press(p, kInstall);
        InstallerProcess::answer(confirm.hwnd, IDYES);
        // The backup of 80 MiB comes first and may take long on a busy machine.
        const std::string unchanged = before.at("data/" + std::string(shrines[0].Overlay));
        for (int waited = 0; waited < 240000 && !test::exists(journal); waited += 5) Sleep(5);
        for (int waited = 0; waited < 240000 && test::exists(journal) && test::readFile(overlay) == unchanged; waited += 5) {
            Sleep(5);
        }
        p.kill();
    }
    ASSERT_TRUE(test::exists(journal));
    const test::Files cutOff = test::InstallFixture::files(mpq);
    EXPECT_NE(cutOff, before);

    const auto offered = [&](InstallerProcess& p) {
        EXPECT_TRUE(p.start(exe()));
        EXPECT_TRUE(p.waitForWindow());
        Box box = waitBox(p);
        EXPECT_EQ(box.caption, "중단된 작업");
        EXPECT_TRUE(startsWith(box.text, "지난번 설치 작업이 끝나지 않고 중단되었습니다.\n대상: " + firstRoot() + "\n시작 시각: "))
            << box.text;
        return box;
    };
    // No: nothing changes, and the next start asks again.
    {
        InstallerProcess p;
        Box box = offered(p);
        InstallerProcess::answer(box.hwnd, IDNO);
        Sleep(500);
        EXPECT_EQ(findBox(p.pid()), nullptr);
        EXPECT_EQ(test::InstallFixture::files(mpq), cutOff);
        EXPECT_TRUE(test::exists(journal));
        p.postClose();
        EXPECT_EQ(p.waitForExit(), 0);
    }
    // Yes: the files come back byte for byte, leftovers and record gone.
    InstallerProcess p;
    Box box = offered(p);
    InstallerProcess::answer(box.hwnd, IDYES);
    Box done = waitBox(p);
    EXPECT_TRUE(startsWith(done.text, "되돌리기 완료\n되돌리기 직전 백업: " + installerFolder() + "\\backups\\")) << done.text;
    InstallerProcess::answer(done.hwnd, IDOK);
    EXPECT_EQ(test::InstallFixture::files(mpq), before);
    EXPECT_FALSE(test::exists(journal));
    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

}  // namespace
}  // namespace qm::e2e
