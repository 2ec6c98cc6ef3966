// The window as a player uses it over the life of the mod: after each
// operation the field names what the next press acts on, a mistyped folder
// is never laid out, a target the game will not load is said so with No as
// the answer Enter gives, the mods folder holding this mod's folder names
// that folder, a damaged install is named with the press that mends it, a
// second start names the newest backup's target, and each operation is
// named as what it is (an interrupted remove, a remove's failure log, the
// close refused while it runs).
#include <gtest/gtest.h>

#include <algorithm>

#include "app/player_notes.h"
#include "core/game/target_resolution.h"
#include "core/operations/backup_store.h"
#include "core/operations/install_execution.h"
#include "core/operations/journal.h"
#include "core/payload/mod_info.h"
#include "e2e/installer_driver.h"
#include "e2e/installer_fixture.h"
#include "support/held_by_other_process.h"
#include "support/install_fixture.h"
#include "support/outcome_checks.h"
#include "support/temp_dir.h"

namespace qm::e2e {
namespace {

using shell::kLaunchOptionButton;
using shell::kPlayButton;
using shell::kRemoveButton;

class NamedTargetE2E : public InstallerE2E {
protected:
    std::string game() const { return dir / "Diablo II Resurrected"; }
    std::string modFolder() const { return mods() + "\\Talvrin"; }
    std::string modInfo() const { return modFolder() + "\\Talvrin.mpq\\modinfo.json"; }
    void gameExe() const { test::writeFile(game() + "\\D2R.exe", "stand-in"); }

    // The first install through the window, its box answered.
    void firstInstall(InstallerProcess& p) const {
        readyForFirstInstall(p);
        Box done = install(p, true);
        EXPECT_EQ(done.caption, "설치 완료");
        InstallerProcess::answer(done.hwnd, IDOK);
        EXPECT_EQ(p.text(kTargetField), modFolder());
    }
    // Waits until the status holds part; false after the wait.
    bool statusHas(const InstallerProcess& p, const std::string& part) const {
        return contains(p.waitStatus([&](const std::string& t) { return contains(t, part); }, 20000), part);
    }
};

// A remove that took the mod folder away names the game's mods folder with
// the box ticked, as before the first install; nothing is left to play, and
// the next Install lays the mod folder out again, modinfo.json with it.
TEST_F(NamedTargetE2E, AfterARemoveTheFieldNamesTheModsFolderAsBeforeTheFirstInstall) {
    gameExe();
    InstallerProcess p;
    firstInstall(p);
    EXPECT_TRUE(statusHas(p, "Battle.net 설정 파일을 찾지 못해 [실행 옵션 넣기]를 쓸 수 없습니다.")) << p.text(kStatusLabel);
    EXPECT_TRUE(p.isEnabled(kPlayButton));

    Box confirm = press(p, kRemoveButton);
    InstallerProcess::answer(confirm.hwnd, IDYES);
    Box done = waitBox(p);
    EXPECT_EQ(done.caption, "제거 완료");
    InstallerProcess::answer(done.hwnd, IDOK);
    EXPECT_FALSE(test::exists(modFolder()));
    EXPECT_EQ(p.text(kTargetField), mods());
    EXPECT_TRUE(p.isChecked(kFirstInstallBox));
    p.waitLeadIs("백업 2개 확인");
    EXPECT_FALSE(p.isEnabled(kPlayButton));
    EXPECT_FALSE(p.isEnabled(kLaunchOptionButton));
    EXPECT_FALSE(contains(p.text(kStatusLabel), "[실행 옵션 넣기]")) << p.text(kStatusLabel);
    EXPECT_TRUE(p.screenshot("named_after_remove"));

    // The next press, as the window left it: a first install again.
    Box installed = install(p, true);
    EXPECT_EQ(installed.caption, "설치 완료");
    InstallerProcess::answer(installed.hwnd, IDOK);
    EXPECT_TRUE(test::exists(modInfo()));
    EXPECT_EQ(p.text(kTargetField), modFolder());

    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

// A first install into a folder that is not there is refused before any
// question and makes nothing, unless it is a game's mods folder not made yet.
TEST_F(NamedTargetE2E, AFirstInstallIntoAMissingFolderIsRefusedUnlessItIsAGamesModsFolder) {
    gameExe();
    const std::string mistyped = dir / "Diablo II Resurected\\mods";
    InstallerProcess p;
    launch(p);
    inspectOk(p);
    p.setChecked(kFirstInstallBox, true);
    p.setText(kTargetField, mistyped);
    Box refused = press(p, kInstallButton);
    EXPECT_EQ(refused.caption, "설치");
    EXPECT_EQ(refused.text, "대상 폴더가 없습니다: " + mistyped + "\n폴더 이름이 맞는지 확인하세요. 아무것도 만들지 않았습니다.");
    InstallerProcess::answer(refused.hwnd, IDOK);
    EXPECT_FALSE(test::exists(dir / "Diablo II Resurected"));
    // Said once: the target's own note does not repeat the refusal under it.
    expectSettledStatus(p, refused.text, "[모드폴더 없음]이 체크되어 있어 [제거]를 쓸 수 없습니다.");

    // The game ships no mods folder: players make it for their first mod.
    test::removeTree(mods());
    p.setText(kTargetField, mods());
    Box confirm = press(p, kInstallButton);
    EXPECT_EQ(confirm.caption, "설치 확인");
    EXPECT_FALSE(defaultIsNo(confirm.hwnd));
    InstallerProcess::answer(confirm.hwnd, IDYES);
    Box done = waitBox(p);
    EXPECT_EQ(done.caption, "설치 완료");
    InstallerProcess::answer(done.hwnd, IDOK);
    EXPECT_TRUE(test::exists(modInfo()));

    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

// This mod's folder emptied of everything (by hand, or half made): named
// from the mods folder with the box ticked, it is named itself, the status
// offers to complete it, and Install does, with Yes as the default.
TEST_F(NamedTargetE2E, AnEmptyModFolderIsCompletedAsAFirstInstall) {
    gameExe();
    test::makeDirs(modFolder());
    InstallerProcess p;
    launch(p);
    inspectOk(p);
    p.setChecked(kFirstInstallBox, true);
    p.setText(kTargetField, mods());
    Box named = press(p, kInstallButton);
    EXPECT_EQ(named.text, shell::modFolderNamedText(modFolder(), true) + "\n" + shell::pressAgainText("설치"));
    InstallerProcess::answer(named.hwnd, IDOK);
    EXPECT_EQ(p.text(kTargetField), modFolder());
    EXPECT_FALSE(p.isChecked(kFirstInstallBox));
    const std::string offer = "※ 이 모드 폴더에는 Talvrin.mpq 폴더가 없어 게임이 이 폴더를 읽지 않습니다. [설치]를 누르면 처음 "
                              "설치처럼 그 폴더와 modinfo.json을 만들어 채웁니다.";
    EXPECT_TRUE(statusHas(p, offer)) << p.text(kStatusLabel);
    Box confirm = press(p, kInstallButton);
    EXPECT_EQ(confirm.caption, "설치 확인");
    EXPECT_TRUE(startsWith(confirm.text, "실제 수정 대상:\n" + firstRoot() + "\n")) << confirm.text;
    EXPECT_FALSE(defaultIsNo(confirm.hwnd));
    InstallerProcess::answer(confirm.hwnd, IDYES);
    Box done = waitBox(p);
    EXPECT_EQ(done.caption, "설치 완료") << done.text;
    InstallerProcess::answer(done.hwnd, IDOK);
    EXPECT_TRUE(test::exists(modInfo()));
    p.waitLeadIs("백업 1개 확인");
    EXPECT_TRUE(statusHas(p, "설치된 설정: ")) << p.text(kStatusLabel);
    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

// Documents and the game folder itself: the question warns after its own
// text with No as its default, and the result says it again.
TEST_F(NamedTargetE2E, ATargetTheGameWillNotLoadIsAskedWithNoAsTheDefaultAndSaidAgainAfter) {
    gameExe();
    const std::string documents = dir / "Documents";
    test::makeDirs(documents);
    InstallerProcess p;
    launch(p);
    inspectOk(p);
    for (const std::string& folder : {documents, game()}) {
        SCOPED_TRACE(folder);
        p.setChecked(kFirstInstallBox, true);
        p.setText(kTargetField, folder);
        Box confirm = press(p, kInstallButton);
        EXPECT_EQ(confirm.caption, "설치 확인");
        EXPECT_TRUE(startsWith(confirm.text, "실제 수정 대상:\n" + folder + "\\Talvrin\\Talvrin.mpq\\data\n")) << confirm.text;
        EXPECT_TRUE(contains(confirm.text, "게임이 이 모드를 읽지 않습니다")) << confirm.text;
        EXPECT_TRUE(defaultIsNo(confirm.hwnd));
        InstallerProcess::answer(confirm.hwnd, IDYES);
        Box done = waitBox(p);
        EXPECT_EQ(done.caption, "설치 완료");
        EXPECT_TRUE(contains(done.text, shell::gameWillNotLoadText())) << done.text;
        InstallerProcess::answer(done.hwnd, IDOK);
    }

    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

// The mods folder named again on a second visit, the box either way: the
// window names the mod folder inside, clears the box, and the next press
// installs or removes there.
TEST_F(NamedTargetE2E, TheModsFolderHoldingThisModsFolderNamesThatFolder) {
    gameExe();
    InstallerProcess p;
    firstInstall(p);
    const test::Files installed = test::InstallFixture::files(mods());
    for (const bool ticked : {true, false}) {
        SCOPED_TRACE(ticked ? "box ticked" : "box cleared");
        p.setChecked(kFirstInstallBox, ticked);
        p.setText(kTargetField, mods());
        Box named = press(p, ticked ? kInstallButton : kRemoveButton);
        EXPECT_EQ(named.text, shell::modFolderNamedText(modFolder(), ticked) + "\n" +
                                  shell::pressAgainText(ticked ? "설치" : "제거"));
        InstallerProcess::answer(named.hwnd, IDOK);
        EXPECT_EQ(p.text(kTargetField), modFolder());
        EXPECT_FALSE(p.isChecked(kFirstInstallBox));
        EXPECT_EQ(test::InstallFixture::files(mods()), installed);
    }
    // Typed with the box off, then left: the field names it and the status
    // says what changed, and only that.
    p.setChecked(kFirstInstallBox, false);
    ASSERT_TRUE(p.bringToFront());
    p.setText(kTargetField, mods());
    if (p.focus() == p.control(kTargetField)) InstallerProcess::pressKey(VK_TAB);
    EXPECT_TRUE(statusHas(p, shell::modFolderNamedText(modFolder(), false))) << p.text(kStatusLabel);
    EXPECT_EQ(p.text(kTargetField), modFolder());
    // The next press acts there.
    Box confirm = press(p, kInstallButton);
    EXPECT_EQ(confirm.caption, "설치 확인");
    EXPECT_TRUE(startsWith(confirm.text, "실제 수정 대상:\n" + firstRoot() + "\n")) << confirm.text;
    InstallerProcess::answer(confirm.hwnd, IDNO);
    // The install ends with the answer on its worker; until then a close is
    // refused as during any operation.
    EXPECT_EQ(p.waitLeadIs("설치가 취소되었습니다."),
              "설치가 취소되었습니다.");

    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

// A marker file gone: the status names the damage and the press that mends
// it, and Install with the installed choices puts it back.
TEST_F(NamedTargetE2E, ADamagedInstallIsNamedWithThePressThatMendsIt) {
    gameExe();
    InstallerProcess p;
    firstInstall(p);
    std::string marker = firstRoot() + "\\" + markerTextureRel(markerNames[0]);
    std::replace(marker.begin(), marker.end(), '/', '\\');
    const std::string bytes = test::readFile(marker);
    test::removeTree(marker);
    // Named again (the box clicked on and off), as a player coming back would.
    p.click(kFirstInstallBox);
    p.click(kFirstInstallBox);
    EXPECT_FALSE(p.isChecked(kFirstInstallBox));
    EXPECT_TRUE(statusHas(p, "설치가 손상되었습니다(마커 파일 1개 없음, 0개 바뀜, 오버레이 0개 없음). [설치]를 누르면 설치된 "
                             "설정대로 고칩니다."))
        << p.text(kStatusLabel);
    EXPECT_TRUE(p.screenshot("named_damaged"));
    Box done = install(p, true);
    EXPECT_EQ(done.caption, "설치 완료");
    InstallerProcess::answer(done.hwnd, IDOK);
    EXPECT_EQ(test::readFile(marker), bytes);
    p.waitLeadIs("백업 2개 확인");
    EXPECT_TRUE(statusHas(p, "설치된 설정: "));
    EXPECT_FALSE(contains(p.text(kStatusLabel), "손상")) << p.text(kStatusLabel);

    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

// The second start names the newest backup's target, the mod folder a first
// install made, with its installed state; once it is gone, nothing.
TEST_F(NamedTargetE2E, ASecondStartNamesTheNewestBackupsTargetWhileItIsThere) {
    gameExe();
    {
        InstallerProcess p;
        firstInstall(p);
        p.postClose();
        EXPECT_EQ(p.waitForExit(), 0);
    }
    {
        InstallerProcess p;
        ASSERT_TRUE(p.start(exe()));
        ASSERT_TRUE(p.waitForWindow());
        EXPECT_TRUE(statusHas(p, "설치된 설정: ")) << p.text(kStatusLabel);
        EXPECT_EQ(p.text(kTargetField), modFolder());
        EXPECT_FALSE(p.isChecked(kFirstInstallBox));
        EXPECT_TRUE(p.screenshot("named_second_start"));
        p.postClose();
        EXPECT_EQ(p.waitForExit(), 0);
    }
    test::removeTree(modFolder());
    InstallerProcess p;
    ASSERT_TRUE(p.start(exe()));
    ASSERT_TRUE(p.waitForWindow());
    p.waitLeadIs("백업 1개 확인");
    EXPECT_EQ(p.text(kTargetField), "");
    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

// A remove cut off is offered back as a remove, and a failed remove's log
// is named for it.
TEST_F(NamedTargetE2E, ARemoveIsNamedAsARemoveWhenCutOffAndWhenItFails) {
    auto session = ValidateSource(installerFolder());
    ASSERT_FALSE(session.error()) << session.error().message();
    auto root = ResolveTarget(mods(), true);
    ASSERT_FALSE(root.error());
    auto first = BuildInstallPlan(session.value(), root.value(), test::allShrines(true, true), true);
    ASSERT_FALSE(first.error());
    ASSERT_FALSE(ExecuteInstall(installerFolder(), first.value()).err);
    const std::vector<std::string> rels = planRels(first.value().Writes);
    BackupResult backup = CreateBackup(installerFolder(), root.value(), kKindBeforeRemove, rels);
    ASSERT_FALSE(backup.err) << backup.err.message();
    ASSERT_FALSE(writeJournal(installerFolder(), startJournal(kOperationRemove, root.value(), backup.Folder, rels, {})));

    InstallerProcess p;
    ASSERT_TRUE(p.start(exe()));
    ASSERT_TRUE(p.waitForWindow());
    Box atStart = waitBox(p);
    EXPECT_EQ(atStart.caption, "중단된 작업");
    EXPECT_TRUE(startsWith(atStart.text, "지난번 제거 작업이 도중에 중단되었습니다.\n")) << atStart.text;
    InstallerProcess::answer(atStart.hwnd, IDYES);
    Box undone = waitBox(p);
    EXPECT_TRUE(startsWith(undone.text, "되돌리기 완료\n")) << undone.text;
    InstallerProcess::answer(undone.hwnd, IDOK);
    // The list read again after the undo: its own status comes first.
    p.waitLeadIs("백업 3개 확인");

    // A marker held open without delete sharing: the remove fails, and its log says so.
    inspectOk(p);
    p.setText(kTargetField, modFolder());
    std::string held = firstRoot() + "\\" + markerTextureRel(markerNames[0]);
    std::replace(held.begin(), held.end(), '/', '\\');
    test::HeldFile holder(held, test::HeldFile::Sharing::Reading);
    ASSERT_TRUE(holder.held());
    Box confirm = press(p, kRemoveButton);
    InstallerProcess::answer(confirm.hwnd, IDYES);
    Box failed = waitBox(p);
    EXPECT_EQ(failed.caption, "제거 실패");
    EXPECT_TRUE(contains(failed.text, "\n\n실패 로그: " + installerFolder() + "\\")) << failed.text;
    EXPECT_TRUE(contains(failed.text, "_REMOVE_FAILED.log")) << failed.text;
    InstallerProcess::answer(failed.hwnd, IDOK);

    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

// Closing while a remove writes: the refusal names the remove.
TEST_F(NamedTargetE2E, TheCloseRefusalNamesTheRemoveThatRuns) {
    makeAssetsLarge();
    InstallerProcess p;
    firstInstall(p);
    const Box done = closeRefusedUntilDone(p, kRemoveButton, "제거가 진행 중입니다. 끝난 뒤에 창을 닫아 주세요.");
    EXPECT_EQ(done.caption, "제거 완료");
    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

}  // namespace
}  // namespace qm::e2e
