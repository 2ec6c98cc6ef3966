// The player's second visit: the window knows what is installed and where,
// so that an install after the first one, a restore from a fresh start and
// the errors a first-timer meets all work as the window stands.
#include <gtest/gtest.h>

#include "app/player_notes.h"
#include "core/game/installer_arguments.h"
#include "core/payload/installed_choices.h"
#include "core/refusal.h"
#include "e2e/installer_driver.h"
#include "e2e/installer_fixture.h"

namespace qm::e2e {
namespace {

class SecondVisit : public InstallerE2E {
protected:
    std::string modFolder() const { return mods() + "\\Talvrin"; }

    // What each overlay under root holds of this mod, as the unit-tested reader sees it.
    static std::vector<InstalledMarker> markers(const std::string& root) {
        std::vector<InstalledMarker> out;
        for (const ShrineDef& row : shrines) {
            auto doc = parseJSONFile(root + "\\" + std::string(row.Overlay), kInstalledOverlayLimit);
            out.push_back(doc.ok() ? installedMarkerIn(doc.value(), row) : InstalledMarker::Unknown);
        }
        return out;
    }

    // The boxes show captions off for rows in `off` and bonus off for rows in `plain`.
    static void expectBoxes(const InstallerProcess& p, std::initializer_list<size_t> off, std::initializer_list<size_t> plain) {
        for (size_t i = 0; i < kShrineCount; ++i) {
            const bool captionOn = std::find(off.begin(), off.end(), i) == off.end();
            EXPECT_EQ(p.isChecked(shell::captionBox(i)), captionOn) << "caption " << i;
            if (captionOn) {
                EXPECT_EQ(p.isChecked(shell::bonusBox(i)), std::find(plain.begin(), plain.end(), i) == plain.end()) << "bonus " << i;
            }
        }
    }

    // A first install into a mods folder, its box answered; the field then names the new mod folder.
    // Returns its result as the status keeps it.
    std::string firstInstallInto(const InstallerProcess& p, const std::string& modsFolder) const {
        p.setChecked(kFirstInstallBox, true);
        p.setText(kTargetField, modsFolder);
        Box done = install(p, true);
        EXPECT_TRUE(startsWith(done.text, "설치 완료\n백업: ")) << done.text;
        InstallerProcess::answer(done.hwnd, IDOK);
        return resultOf(done);
    }
};

// A first install, then at once a second with other choices, then a start
// that names the target on its command line: the boxes follow the target.
TEST_F(SecondVisit, SecondInstallRightAfterTheFirstAndTheBoxesFollowTheTarget) {
    {
        InstallerProcess p;
        readyForFirstInstall(p);
        const std::string result = firstInstallInto(p, mods());
        EXPECT_EQ(p.text(kTargetField), modFolder());
        EXPECT_FALSE(p.isChecked(kFirstInstallBox));
        // The result and the start hint stay under the list's own text, with what is installed.
        expectSettledStatus(p, "백업 1개 확인",
                            result + "\n" + std::string(shell::startHintLine()) + "\n설치된 설정: 자막 ON 10/10, 상승 수치 ON 10/10\n" +
                                std::string(kNoBattleNetSettingsLine));

        // Straight on: three captions and one bonus value off, Install as the window stands.
        for (size_t row : {0, 1, 2}) p.setChecked(shell::captionBox(row), false);
        p.setChecked(shell::bonusBox(3), false);
        std::string confirmation;
        Box done = install(p, true, &confirmation);
        EXPECT_TRUE(contains(confirmation, "실제 수정 대상:\n" + firstRoot() + "\n\n자막 ON 7/10, 상승 수치 ON 6/7\n")) << confirmation;
        EXPECT_TRUE(startsWith(done.text, "설치 완료\n백업: ")) << done.text;
        EXPECT_FALSE(contains(done.text, "-mod")) << done.text;
        InstallerProcess::answer(done.hwnd, IDOK);
        using M = InstalledMarker;
        const std::vector<M> want{M::None, M::None, M::None, M::Name, M::Bonus, M::Bonus, M::Bonus, M::Bonus, M::Bonus, M::Bonus};
        EXPECT_EQ(markers(firstRoot()), want);
        // The hint went with the new operation; its result and the installed summary came.
        expectSettledStatus(p, "백업 2개 확인", resultOf(done) + "\n설치된 설정: 자막 ON 7/10, 상승 수치 ON 6/7\n" + std::string(kNoBattleNetSettingsLine));
        p.postClose();
        EXPECT_EQ(p.waitForExit(), 0);
    }

    // A later start named on the command line: the boxes show those choices.
    InstallerProcess p;
    ASSERT_TRUE(p.start(exe(), installerCommandLine({modFolder(), false, {}})));
    ASSERT_TRUE(p.waitForWindow());
    // Not inspected yet: the line says what opens Install and Remove.
    expectSettledStatus(p, "백업 2개 확인",
                        "설치된 설정: 자막 ON 7/10, 상승 수치 ON 6/7\n" + std::string(kNoBattleNetSettingsLine) +
                            "\n[검사]를 먼저 누르면 [설치]와 [제거]를 쓸 수 있습니다.");
    expectBoxes(p, {0, 1, 2}, {3});
    EXPECT_TRUE(p.screenshot("second_visit_boxes"));

    // The same start naming the mods folder, box ticked: the mod folder
    // inside is named instead, the box cleared, the boxes follow it.
    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
    InstallerProcess q;
    ASSERT_TRUE(q.start(exe(), installerCommandLine({mods(), true, {}})));
    ASSERT_TRUE(q.waitForWindow());
    const std::string named = shell::modFolderNamedText(modFolder(), true);
    EXPECT_TRUE(contains(q.waitStatus([&](const std::string& t) { return contains(t, "설치된 설정: "); }), named))
        << q.text(kStatusLabel);
    EXPECT_EQ(q.text(kTargetField), modFolder());
    EXPECT_FALSE(q.isChecked(kFirstInstallBox));
    expectBoxes(q, {0, 1, 2}, {3});
    q.postClose();
    EXPECT_EQ(q.waitForExit(), 0);
}

// Browse names the target: the boxes follow it. A target without anything of
// this mod leaves them as they are.
TEST_F(SecondVisit, BrowseSetsTheBoxesFromTheInstalledChoices) {
    InstallerProcess p;
    readyForFirstInstall(p);
    p.setChecked(shell::captionBox(5), false);
    p.setChecked(shell::bonusBox(9), false);
    firstInstallInto(p, mods());
    const std::string installed = "설치된 설정: 자막 ON 9/10, 상승 수치 ON 8/9";
    p.waitStatus([&](const std::string& t) { return contains(t, installed); });

    // Boxes ticked again by hand, then an empty folder picked: nothing changes.
    p.setChecked(shell::captionBox(5), true);
    p.setChecked(shell::bonusBox(9), true);
    test::makeDirs(dir / "empty\\pick_me");
    const auto choose = [&](const std::string& parent, const char* name) {
        p.setText(kTargetField, parent);
        Box dialog = press(p, kBrowseButton);
        SendMessageW(GetDlgItem(dialog.hwnd, 1152), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wideText(name).c_str()));
        InstallerProcess::answer(dialog.hwnd, IDOK);
    };
    choose(dir / "empty", "pick_me");
    EXPECT_EQ(p.text(kTargetField), dir / "empty\\pick_me");
    Sleep(500);  // a reading that found nothing sets nothing, so there is no text to wait for
    expectBoxes(p, {}, {});
    EXPECT_FALSE(contains(p.text(kStatusLabel), "설치된 설정")) << p.text(kStatusLabel);

    // The mod folder picked: its choices come back.
    choose(mods(), "Talvrin");
    EXPECT_EQ(p.text(kTargetField), modFolder());
    p.waitStatus([&](const std::string& t) { return contains(t, installed); });
    EXPECT_TRUE(contains(p.text(kStatusLabel), installed)) << p.text(kStatusLabel);
    expectBoxes(p, {5}, {9});
    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

// Two games, one backup each: the list tells them apart, and choosing one
// names its target; a fresh start restores with an empty field.
TEST_F(SecondVisit, TwoGamesBackupsToldApartAndARestoreNeedsNoTypedTarget) {
    const std::string bnet = dir / "Battle\\Diablo II Resurrected\\mods";
    const std::string steam = dir / "Steam\\steamapps\\common\\Diablo II Resurrected\\mods";
    test::makeDirs(bnet);
    test::makeDirs(steam);
    {
        InstallerProcess p;
        launch(p);
        inspectOk(p);
        firstInstallInto(p, bnet);
        p.waitLeadIs("백업 1개 확인");
        firstInstallInto(p, steam);
        p.waitLeadIs("백업 2개 확인");
        ASSERT_EQ(p.comboCount(kBackupList), 2);
        const std::string newest = p.comboItem(kBackupList, 0), older = p.comboItem(kBackupList, 1);
        EXPECT_TRUE(contains(newest, " | BeforeInstall | ")) << newest;
        EXPECT_TRUE(newest.ends_with(" | …\\common\\Diablo II Resurrected\\mods\\Talvrin")) << newest;
        EXPECT_TRUE(older.ends_with(" | …\\Battle\\Diablo II Resurrected\\mods\\Talvrin")) << older;

        // Choosing the older names its target and clears the first-install box.
        p.setChecked(kFirstInstallBox, true);
        p.chooseComboItem(kBackupList, 1);
        EXPECT_EQ(p.text(kTargetField), bnet + "\\Talvrin\\Talvrin.mpq\\data");
        EXPECT_FALSE(p.isChecked(kFirstInstallBox));
        p.postClose();
        EXPECT_EQ(p.waitForExit(), 0);
    }

    // A fresh start names the newest backup's target, the mod folder its
    // first install made; the newest backup goes back to it.
    InstallerProcess p;
    ASSERT_TRUE(p.start(exe()));
    ASSERT_TRUE(p.waitForWindow());
    p.waitLeadIs("백업 2개 확인");
    p.waitStatus([](const std::string& t) { return contains(t, "설치된 설정: "); });
    EXPECT_EQ(p.text(kTargetField), steam + "\\Talvrin");
    EXPECT_EQ(p.comboSelection(kBackupList), 0);
    Box confirm = press(p, kRestoreButton);
    EXPECT_EQ(confirm.caption, "백업 복구");
    InstallerProcess::answer(confirm.hwnd, IDYES);
    Box restored = waitBox(p);
    EXPECT_TRUE(startsWith(restored.text, "복구 완료\n복구 직전 백업: ")) << restored.text;
    InstallerProcess::answer(restored.hwnd, IDOK);
    EXPECT_EQ(p.text(kTargetField), steam + "\\Talvrin");
    EXPECT_EQ(installedFiles(steam + "\\Talvrin\\Talvrin.mpq\\data"), 0u);
    EXPECT_EQ(installedFiles(bnet + "\\Talvrin\\Talvrin.mpq\\data"), 50u);

    // A target typed afterwards still has to match the backup.
    p.waitLeadIs("백업 3개 확인");
    p.chooseComboItem(kBackupList, 1);  // the steam game's BeforeInstall backup
    p.setText(kTargetField, bnet + "\\Talvrin");
    confirm = press(p, kRestoreButton);
    InstallerProcess::answer(confirm.hwnd, IDYES);
    Box refused = waitBox(p);
    EXPECT_EQ(refused.text, "복구 실패: backup dataRoot does not match selected target");
    InstallerProcess::answer(refused.hwnd, IDOK);
    EXPECT_EQ(installedFiles(bnet + "\\Talvrin\\Talvrin.mpq\\data"), 50u);
    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

// Each refusal of the target keeps its text and gets a Korean line on what
// to do; a first install outside a mods folder is warned of first.
TEST_F(SecondVisit, FirstTimersErrorsSayWhatToDo) {
    test::makeDirs(dir / "Diablo II Resurrected\\Data\\global");
    // A mod folder of this name whose .mpq folder lacks its data: neither a
    // target nor a folder to complete (an empty one is completed).
    test::makeDirs(mods() + "\\Talvrin\\Talvrin.mpq");
    test::makeDirs(dir / "Games");
    InstallerProcess p;
    launch(p);
    inspectOk(p);
    struct Case {
        std::string target;
        bool firstInstall;
        const char* error;
        Refusal reason;
    } cases[] = {
        {"   ", false, "target folder is empty", Refusal::TargetEmpty},
        {dir / "Diablo II Resurrected\\Data", false, "selected data folder is not under .mpq", Refusal::GameDataFolder},
        {dir / "Diablo II Resurrected", false, "no .mpq folder found", Refusal::NoMpq},
        {mods(), true, "Talvrin folder already exists; use normal target mode", Refusal::ModFolderExists},
    };
    for (const Case& c : cases) {
        p.setText(kTargetField, c.target);
        p.setChecked(kFirstInstallBox, c.firstInstall);
        Box failed = press(p, kInstallButton);
        EXPECT_EQ(failed.caption, "설치 실패");
        EXPECT_EQ(failed.text, "설치 실패: " + std::string(c.error) + "\n" + shell::targetHelp(refused(c.reason, c.error)));
        InstallerProcess::answer(failed.hwnd, IDOK);
        EXPECT_TRUE(startsWith(p.text(kStatusLabel), failed.text)) << p.text(kStatusLabel);
    }
    EXPECT_TRUE(contains(shell::targetHelp(refused(cases[3].reason, cases[3].error)), "체크를 끄고 mods\\Talvrin"));

    // A first install into a folder that is not named mods: warned in the confirmation; No changes nothing.
    p.setChecked(kFirstInstallBox, true);
    p.setText(kTargetField, dir / "Games");
    std::string confirmation;
    install(p, false, &confirmation);
    EXPECT_TRUE(contains(confirmation, "\n\n※ 게임은 게임 폴더 안의 mods 폴더에 있는 모드만 읽습니다. 고른 폴더(" + dir / "Games" + ")는"))
        << confirmation;
    EXPECT_EQ(p.waitLeadIs("설치가 취소되었습니다."), "설치가 취소되었습니다.");
    EXPECT_FALSE(test::exists(dir / "Games\\Talvrin"));
    // Into mods itself, no such warning.
    test::removeTree(mods() + "\\Talvrin");
    p.setText(kTargetField, mods());
    install(p, false, &confirmation);
    EXPECT_FALSE(contains(confirmation, "mods 폴더에 있는 모드만")) << confirmation;
    EXPECT_EQ(p.waitLeadIs("설치가 취소되었습니다."), "설치가 취소되었습니다.");
    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

// Started from the temporary folder, as from inside a zip: the player is
// told to unpack first, the missing payload says the same, and nothing is written.
TEST_F(SecondVisit, StartedFromTheTemporaryFolderWritesNothing) {
    test::removeTree(installerFolder() + "\\data");
    InstallerProcess p;
    ASSERT_TRUE(p.start(exe(), installerCommandLine({mods(), true, {}}), dir.path()));
    ASSERT_TRUE(p.waitForWindow());

    Box atStart = waitBox(p);
    EXPECT_EQ(atStart.text, shell::temporaryFolderText());
    EXPECT_TRUE(startsWith(atStart.text, "설치기가 임시 폴더에서 실행되었습니다.")) << atStart.text;
    InstallerProcess::answer(atStart.hwnd, IDOK);

    p.click(kInspectButton);
    // The inspection's own text, then the named target's notes, which come
    // back under it once the target is read again after the inspection.
    expectSettledStatus(p,
                        "검사 실패: EXE beside data folder is missing\n" +
                            shell::payloadHelp(refused(Refusal::PayloadIncomplete, "EXE beside data folder is missing")),
                        "[모드폴더 없음]이 체크되어 있어 [제거]를 쓸 수 없습니다.\n"
                        "[검사]를 먼저 누르면 [설치]를 쓸 수 있습니다.");

    // Even with a payload, neither Install nor Restore writes anything here.
    fs::copy(fs::u8path(samplePayload() + "\\data"), fs::u8path(installerFolder() + "\\data"), fs::copy_options::recursive);
    inspectOk(p);
    for (auto [button, caption] : {std::pair{kInstallButton, "설치"}, std::pair{kRestoreButton, "백업 복구"}}) {
        Box refused = press(p, button);
        EXPECT_EQ(refused.text, shell::temporaryFolderText());
        EXPECT_EQ(refused.caption, caption);
        InstallerProcess::answer(refused.hwnd, IDOK);
    }
    EXPECT_FALSE(p.dialogOpenOnceSettled());
    EXPECT_FALSE(test::exists(installerFolder() + "\\backups"));
    EXPECT_FALSE(test::exists(mods() + "\\Talvrin"));
    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

}  // namespace
}  // namespace qm::e2e
