// The installer on the setups players really have: a folder that refuses
// writes, a command line, a first install the game must load, the warnings
// before a confirmation, and the restart as administrator.
#include <gtest/gtest.h>

#include "app/player_notes.h"
#include "core/game/installer_arguments.h"
#include "core/json/json.h"
#include "e2e/installer_driver.h"
#include "e2e/installer_fixture.h"
#include "main_windows/system/elevation.h"
#include "main_windows/system/named_mutex.h"
#include "main_windows/window/shell_constants.h"
#include "support/held_by_other_process.h"
#include "support/wine_paths.h"

namespace qm::e2e {
namespace {


TEST_F(InstallerE2E, CommandLineFillsTheFieldAndTheBox) {
    InstallerProcess p;
    ASSERT_TRUE(p.start(exe(), installerCommandLine({mods(), true, {}})));
    ASSERT_TRUE(p.waitForWindow());
    EXPECT_EQ(p.text(kTargetField), mods());
    EXPECT_TRUE(p.isChecked(kFirstInstallBox));
    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);

    // What it does not understand is named, and the window still opens.
    InstallerProcess q;
    ASSERT_TRUE(q.start(exe(), "-mod Talvrin --first-install"));
    Box box = waitBox(q);
    EXPECT_EQ(box.text, shell::rejectedArgumentsText({"-mod", "Talvrin"}));
    EXPECT_TRUE(startsWith(box.text, "알 수 없는 명령줄 인수가 있어 무시했습니다: -mod Talvrin\n")) << box.text;
    InstallerProcess::answer(box.hwnd, IDOK);
    ASSERT_TRUE(q.waitForWindow());
    EXPECT_TRUE(q.isChecked(kFirstInstallBox));
    q.postClose();
    EXPECT_EQ(q.waitForExit(), 0);
}

// Wine refuses writes to Z:\sys\kernel and reports every process as
// elevated: the player sees the folder named, and nothing is written.
TEST_F(InstallerE2E, UnwritableFolderStopsBeforeTheConfirmationAndWritesNothing) {
    InstallerProcess p;
    readyForFirstInstall(p);
    p.setText(kTargetField, "Z:\\sys\\kernel");
    Box failed = press(p, kInstallButton);
    EXPECT_EQ(failed.caption, "설치 실패");
    EXPECT_EQ(failed.text, "설치 실패: " + shell::deniedAsAdministratorText("Z:\\sys\\kernel"));
    EXPECT_TRUE(startsWith(failed.text, "설치 실패: 이 폴더에 파일을 쓸 수 없습니다: Z:\\sys\\kernel\n")) << failed.text;
    InstallerProcess::answer(failed.hwnd, IDOK);
    EXPECT_TRUE(startsWith(p.text(kStatusLabel), failed.text)) << p.text(kStatusLabel);
    EXPECT_TRUE(p.isEnabled(kInstallButton));
    EXPECT_FALSE(test::exists(installerFolder() + "\\backups"));
    for (const auto& [rel, bytes] : test::InstallFixture::files(installerFolder())) {
        EXPECT_EQ(rel.find("INSTALL_FAILED"), std::string::npos) << rel;
    }
    EXPECT_FALSE(test::exists("Z:\\sys\\kernel\\Talvrin"));
    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

TEST_F(InstallerE2E, FirstInstallLaysOutModInfoTellsHowToStartAndRestoreRemovesIt) {
    InstallerProcess p;
    readyForFirstInstall(p);
    std::string confirmation;
    Box done = install(p, true, &confirmation);
    // The one note: the file that makes the game read the folder.
    EXPECT_TRUE(contains(confirmation, "\n설치할까요?\n\n※ 게임이 이 모드 폴더를 읽도록 다음 파일도 새로 만듭니다: " + mods() +
                                           "\\Talvrin\\Talvrin.mpq\\modinfo.json"))
        << confirmation;
    EXPECT_EQ(confirmation.find("※"), confirmation.rfind("※")) << confirmation;
    EXPECT_TRUE(startsWith(done.text, "설치 완료\n백업: ")) << done.text;
    EXPECT_TRUE(contains(done.text, "\n\n게임을 -mod Talvrin 옵션으로 실행해야 모드가 적용됩니다.")) << done.text;
    EXPECT_TRUE(contains(done.text, "Battle.net: 게임 설정 > 추가 명령줄 인수")) << done.text;
    EXPECT_TRUE(contains(done.text, "Steam: 속성 > 실행 옵션")) << done.text;
    InstallerProcess::answer(done.hwnd, IDOK);

    const std::string modInfo = mods() + "\\Talvrin\\Talvrin.mpq\\modinfo.json";
    // A modinfo.json holds a name and a save path: a few dozen bytes.
    auto doc = parseJSONFile(modInfo, 4096);
    ASSERT_FALSE(doc.error()) << doc.error().message();
    EXPECT_EQ(*doc.value()->find("name"), JsonValue(std::string("Talvrin")));
    EXPECT_EQ(*doc.value()->find("savepath"), JsonValue(std::string("../")));
    EXPECT_EQ(doc.value()->asObject().size(), 2u);

    // The result and the hint stay under the list's text until the next operation.
    EXPECT_EQ(p.waitLeadIs("백업 1개 확인"), "백업 1개 확인");
    const std::string hint = "\n게임을 -mod Talvrin 옵션으로 실행해야 모드가 적용됩니다.";
    const std::string listed = p.waitStatus([&](const std::string& t) { return contains(t, hint); });
    EXPECT_TRUE(startsWith(listed, "백업 1개 확인\n" + resultOf(done) + hint)) << listed;
    p.setChecked(kFirstInstallBox, false);
    p.setText(kTargetField, firstRoot());
    Box confirm = press(p, kRestoreButton);
    InstallerProcess::answer(confirm.hwnd, IDYES);
    Box restored = waitBox(p);
    EXPECT_TRUE(startsWith(restored.text, "복구 완료\n복구 직전 백업: ")) << restored.text;
    InstallerProcess::answer(restored.hwnd, IDOK);
    EXPECT_FALSE(test::exists(modInfo));
    EXPECT_EQ(installedFiles(firstRoot()), 0u);
    EXPECT_FALSE(contains(p.text(kStatusLabel), "-mod")) << p.text(kStatusLabel);

    // Back at the start the first install's folders stay; the window names
    // the way on: Install completes the folder as a first install does,
    // with Yes as the default, and the game loads it again.
    const std::string offer =
        "※ 이 .mpq 폴더에는 modinfo.json이 없어 게임이 이 폴더를 읽지 않습니다. [설치]를 누르면 처음 설치처럼 "
        "modinfo.json을 만들어 게임이 이 폴더를 읽게 합니다.";
    EXPECT_TRUE(contains(p.waitStatus([&](const std::string& t) { return contains(t, offer); }), offer))
        << p.text(kStatusLabel);
    EXPECT_TRUE(p.isEnabled(kInstallButton));
    Box again = press(p, kInstallButton);
    EXPECT_EQ(again.caption, "설치 확인");
    EXPECT_TRUE(contains(again.text, "※ 게임이 이 모드 폴더를 읽도록 다음 파일도 새로 만듭니다: " + modInfo)) << again.text;
    EXPECT_FALSE(contains(again.text, "게임이 이 모드를 읽지 않습니다")) << again.text;
    EXPECT_FALSE(defaultIsNo(again.hwnd));
    InstallerProcess::answer(again.hwnd, IDYES);
    Box completed = waitBox(p);
    EXPECT_EQ(completed.caption, "설치 완료") << completed.text;
    InstallerProcess::answer(completed.hwnd, IDOK);
    EXPECT_TRUE(test::exists(modInfo));
    EXPECT_GT(installedFiles(firstRoot()), 0u);
    p.waitLeadIs("백업 3개 확인");
    EXPECT_TRUE(p.isEnabled(shell::kPlayButton));
    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

// A test helper copied as D2R.exe stands in for the running game.
TEST_F(InstallerE2E, ConfirmationWarnsOfTheRebuildingToolTheMissingModInfoAndTheRunningGame) {
    const std::string d2rmm = mods() + "\\D2RMM\\D2RMM.mpq\\data";
    test::makeDirs(d2rmm);
    const std::string game = dir / "fake game\\D2R.exe";
    test::writeFile(game, test::readFile(test::HeldFile::helperExe()));
    test::writeFile(dir / "held.txt", "x");
    test::HeldFile fakeGame(dir / "held.txt", test::HeldFile::Sharing::Reading, game);
    ASSERT_TRUE(fakeGame.held());

    InstallerProcess p;
    launch(p);
    inspectOk(p);
    p.setText(kTargetField, d2rmm);
    std::string confirmation;
    install(p, false, &confirmation);
    EXPECT_TRUE(contains(confirmation, "\n설치할까요?\n\n※ 이 .mpq 폴더에는 modinfo.json이 없어")) << confirmation;
    EXPECT_TRUE(contains(confirmation, "\n\n※ 모드 관리 도구(D2RMM)가 실행될 때마다 이 폴더를 지우고 다시 만듭니다.")) << confirmation;
    EXPECT_TRUE(contains(confirmation, "\n\n※ 게임(D2R.exe)이 실행 중입니다.")) << confirmation;
    EXPECT_EQ(p.waitLeadIs("설치가 취소되었습니다."), "설치가 취소되었습니다.");

    // With modinfo.json in place and the game gone, no warning but the tool's.
    EXPECT_TRUE(fakeGame.endedWell());
    test::writeFile(mods() + "\\D2RMM\\D2RMM.mpq\\modinfo.json", "{\"name\": \"D2RMM\"}");
    install(p, false, &confirmation);
    EXPECT_FALSE(contains(confirmation, "modinfo.json이 없어")) << confirmation;
    EXPECT_FALSE(contains(confirmation, "D2R.exe")) << confirmation;
    EXPECT_TRUE(contains(confirmation, "(D2RMM)")) << confirmation;
    // A close while the cancelled install still winds down would be refused.
    EXPECT_EQ(p.waitLeadIs("설치가 취소되었습니다."), "설치가 취소되었습니다.");
    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

// This test process plays the first copy: it holds the instance lock and
// calls the restart, which under Wine is an ordinary start.
TEST_F(InstallerE2E, RestartAsAdministratorHandsTheWindowOverWithTheSameTarget) {
    auto lock = shell::acquireMutex(shell::kInstanceLockName);
    ASSERT_FALSE(lock.error()) << lock.error().message();
    HANDLE held = lock.value();
    const std::string target = dir / "Program Files (x86)\\Diablo II Resurrected\\mods";
    test::makeDirs(target);  // the copy running as administrator says so when its target is missing
    Error restarted;
    {
        InstallerTemporaryFolder notInsideIt;  // the restarted copy inherits this process's temporary folder
        restarted = shell::restartAsAdministrator(exe(), {target, true, {}}, held);
    }
    ASSERT_FALSE(restarted) << restarted.message();
    EXPECT_EQ(held, nullptr);

    InstallerProcess second;
    ASSERT_TRUE(second.adoptWindow());
    EXPECT_EQ(second.text(kTargetField), target);
    EXPECT_TRUE(second.isChecked(kFirstInstallBox));
    EXPECT_EQ(second.waitLeadIs("백업 0개 확인"), "백업 0개 확인");
    EXPECT_EQ(findBox(second.pid()), nullptr);  // no "already running" refusal
    // The lock is the new copy's now.
    EXPECT_EQ(shell::acquireMutex(shell::kInstanceLockName).error().message(), "another installer is using the same target");
    second.postClose();
    EXPECT_EQ(second.waitForExit(), 0);

    // A restart that cannot start takes the lock back.
    lock = shell::acquireMutex(shell::kInstanceLockName);
    ASSERT_FALSE(lock.error()) << lock.error().message();
    held = lock.value();
    EXPECT_TRUE(shell::restartAsAdministrator(dir / "missing.exe", {target, false, {}}, held).failed());
    EXPECT_NE(held, nullptr);
    shell::releaseMutex(held);
}

// Steam started the exe through Proton: the Linux Steam folder it names
// holds the game, and Browse opens in the game's mods folder.
TEST_F(InstallerE2E, BrowseUnderProtonOpensTheLinuxSteamGamesMods) {
    const std::string steam = dir / "리눅스 Steam";
    const std::string game = steam + "\\steamapps\\common\\Diablo II Resurrected";
    test::writeFile(game + "\\D2R.exe", "MZ");
    test::makeDirs(game + "\\mods\\pick_me");
    const std::string unixSteam = test::unixPathOf(steam);
    ASSERT_FALSE(unixSteam.empty());
    SetEnvironmentVariableW(L"STEAM_COMPAT_CLIENT_INSTALL_PATH", wideText(unixSteam).c_str());
    InstallerProcess p;
    launch(p);
    SetEnvironmentVariableW(L"STEAM_COMPAT_CLIENT_INSTALL_PATH", nullptr);
    Box dialog = press(p, kBrowseButton);
    SendMessageW(GetDlgItem(dialog.hwnd, 1152), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"pick_me"));
    InstallerProcess::answer(dialog.hwnd, IDOK);
    for (int waited = 0; waited < 5000 && p.text(kTargetField).empty(); waited += 50) Sleep(50);
    EXPECT_EQ(p.text(kTargetField), game + "\\mods\\pick_me");
    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

}  // namespace
}  // namespace qm::e2e
