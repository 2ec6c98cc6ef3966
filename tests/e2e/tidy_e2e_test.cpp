// Old backups tidied as a player does it: the button, a question that says
// how many backups would go and how much room they take, No changing
// nothing, Yes deleting them, the list read again, and a second press that
// finds nothing more to tidy and asks nothing.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

#include "app/tidy_texts.h"
#include "core/operations/backup_deletion.h"
#include "e2e/installer_driver.h"
#include "e2e/installer_fixture.h"
#include "support/old_backups.h"

namespace qm::e2e {
namespace {

using shell::kTidyButton;

// Each copy holds a mebibyte and a few bytes more: one mebibyte and one
// cluster on disk.
constexpr size_t kCopyBytes = 1024 * 1024;
constexpr uint64_t kOnDisk = 1024 * 1024 + 4096;

class TidyE2E : public InstallerE2E {
protected:
    static std::vector<std::string> sorted(std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    }
    static void shootBox(HWND box, const std::string& name) {
        RECT r{};
        if (GetWindowRect(box, &r)) EXPECT_TRUE(screenshotOf(r, artifactsFolder(), name));
    }
};

TEST_F(TidyE2E, TheQuestionSaysHowManyAndHowMuchAndYesDeletesOnlyThose) {
    const test::OldBackups old(installerFolder(), mods(), kCopyBytes);
    ASSERT_EQ(old.offered.size(), 6u);
    InstallerProcess p;
    ASSERT_TRUE(p.start(exe()));
    ASSERT_TRUE(p.waitForWindow());
    EXPECT_EQ(p.waitLeadIs("백업 29개 확인"), "백업 29개 확인");
    EXPECT_EQ(p.text(kTidyButton), "오래된 백업 정리");
    EXPECT_TRUE(p.isEnabled(kTidyButton));
    // Reached by the keyboard after Restore, the last of the list's buttons.
    EXPECT_EQ(GetNextDlgTabItem(p.window(), p.control(kRestoreButton), FALSE), p.control(kTidyButton));
    EXPECT_TRUE(p.screenshot("tidy_before"));

    // No: nothing changes.
    Box asked = press(p, kTidyButton);
    EXPECT_EQ(asked.caption, "오래된 백업 정리");
    EXPECT_EQ(asked.text, shell::tidyQuestion(6, 6 * kOnDisk));
    EXPECT_TRUE(startsWith(asked.text, "오래된 백업 6개(약 6.0MB)를 지울까요?")) << asked.text;
    EXPECT_NE(GetDlgItem(asked.hwnd, IDNO), nullptr);
    // The window is busy while it asks.
    EXPECT_FALSE(p.isEnabled(kTidyButton));
    EXPECT_FALSE(p.isEnabled(kRestoreButton));
    shootBox(asked.hwnd, "tidy_question");
    InstallerProcess::answer(asked.hwnd, IDNO);
    EXPECT_EQ(p.waitLeadIs("백업을 지우지 않았습니다."), "백업을 지우지 않았습니다.");
    EXPECT_EQ(p.comboCount(kBackupList), 29);
    EXPECT_EQ(test::foldersInBackups(old.installer).size(), 29u);

    // Yes: the six go, the list is read again, and the rest stays.
    asked = press(p, kTidyButton);
    EXPECT_EQ(asked.text, shell::tidyQuestion(6, 6 * kOnDisk));
    InstallerProcess::answer(asked.hwnd, IDYES);
    Box done = waitBox(p);
    EXPECT_EQ(done.caption, "오래된 백업 정리");
    EXPECT_EQ(done.text, "오래된 백업 6개를 지웠습니다(약 6.0MB 확보).");
    shootBox(done.hwnd, "tidy_done");
    InstallerProcess::answer(done.hwnd, IDOK);
    EXPECT_EQ(p.waitLeadIs("백업 23개 확인"), "백업 23개 확인");
    EXPECT_EQ(p.comboCount(kBackupList), 23);
    EXPECT_EQ(test::foldersInBackups(old.installer), sorted(old.kept));
    EXPECT_FALSE(test::exists(old.installer + "\\" + std::string(kDeletedBackupsFolder)));

    // The oldest backup of a target is still there, marked as the untouched state.
    const std::string oldestA(old.kept[0].substr(old.kept[0].find_last_of('\\') + 1));
    int at = -1;
    for (int i = 0; i < p.comboCount(kBackupList); ++i) {
        if (startsWith(p.comboItem(kBackupList, i), oldestA)) at = i;
    }
    ASSERT_GE(at, 0);
    p.chooseComboItem(kBackupList, at);
    const std::string chosen = p.waitLead([](const std::string& t) { return contains(t, "이 모드가 오기 전 상태입니다."); });
    EXPECT_TRUE(contains(chosen, " 이 대상에서 가장 오래된 백업으로, 이 모드가 오기 전 상태입니다.")) << chosen;
    EXPECT_TRUE(p.screenshot("tidy_after"));

    // Nothing more to tidy: said, and nothing asked.
    Box nothing = press(p, kTidyButton);
    EXPECT_EQ(nothing.text, shell::nothingToTidyLine());
    EXPECT_EQ(GetDlgItem(nothing.hwnd, IDYES), nullptr);
    shootBox(nothing.hwnd, "tidy_nothing");
    InstallerProcess::answer(nothing.hwnd, IDOK);
    EXPECT_EQ(p.waitLeadIs(shell::nothingToTidyLine()), shell::nothingToTidyLine());
    EXPECT_EQ(p.comboCount(kBackupList), 23);
    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

// A tidying cut off after a backup left the list: the next start never
// lists what was moved aside, and removes it.
TEST_F(TidyE2E, WhatACutOffTidyingMovedAsideGoesAtTheNextStart) {
    const std::string aside = installerFolder() + "\\" + std::string(kDeletedBackupsFolder);
    const std::string moved = test::makeBackupAt(installerFolder(), firstRoot(), test::daysAgo(90), "old bytes");
    std::error_code ec;
    fs::create_directories(fs::u8path(aside), ec);
    fs::rename(fs::u8path(moved), fs::u8path(aside + "\\" + moved.substr(moved.find_last_of('\\') + 1)), ec);
    ASSERT_FALSE(ec) << ec.message();
    InstallerProcess p;
    launch(p);  // no backup listed
    for (int waited = 0; test::exists(aside) && waited < 30000; waited += 100) Sleep(100);
    EXPECT_FALSE(test::exists(aside));
    EXPECT_EQ(p.comboCount(kBackupList), 0);
    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

}  // namespace
}  // namespace qm::e2e
