// The installer exe worked end to end as a player would, in a real window.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "app/player_notes.h"
#include "core/payload/catalogue.h"
#include "core/payload/overlay_merge.h"
#include "core/payload/source_inspection.h"
#include "core/refusal.h"
#include "e2e/installer_driver.h"
#include "e2e/installer_fixture.h"
#include "main_windows/system/named_mutex.h"
#include "support/install_fixture.h"
#include "support/temp_dir.h"

namespace qm::e2e {
namespace {

// The game's uninstall entry, where discovery looks first, for as long as
// the test runs.
struct RegisteredGame {
    static constexpr wchar_t kUninstallKey[] =
        L"SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Diablo II Resurrected";
    explicit RegisteredGame(const std::string& game) {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
            return;
        }
        const std::wstring value = wideText(game);
        ok = RegSetValueExW(key, L"InstallLocation", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
        RegCloseKey(key);
    }
    ~RegisteredGame() { RegDeleteKeyW(HKEY_LOCAL_MACHINE, kUninstallKey); }
    RegisteredGame(const RegisteredGame&) = delete;
    RegisteredGame& operator=(const RegisteredGame&) = delete;
    bool ok = false;
};

TEST_F(InstallerE2E, InitialStateInspectAndInstallBeforeInspecting) {
    InstallerProcess p;
    launch(p);
    for (size_t i = 0; i < kShrineCount; ++i) {
        EXPECT_TRUE(p.isChecked(shell::captionBox(i)));
        EXPECT_TRUE(p.isChecked(shell::bonusBox(i)));
        EXPECT_EQ(p.text(shell::captionBox(i)), shrines[i].DisplayName);
    }
    EXPECT_FALSE(p.isChecked(kFirstInstallBox));
    EXPECT_FALSE(p.isEnabled(kInstallButton));
    EXPECT_EQ(p.comboCount(kBackupList), 0);
    EXPECT_TRUE(p.screenshot("start"));

    // The button is disabled, but the command still arrives when sent.
    Box warn = press(p, kInstallButton);
    EXPECT_EQ(warn.text, "먼저 [검사]를 완료하세요.");
    EXPECT_EQ(warn.caption, "설치");
    InstallerProcess::answer(warn.hwnd, IDOK);

    // Restore with nothing to choose from.
    Box choose = press(p, kRestoreButton);
    EXPECT_EQ(choose.text, "복구할 백업을 선택하세요.");
    EXPECT_EQ(choose.caption, "백업 복구");
    InstallerProcess::answer(choose.hwnd, IDOK);

    inspectOk(p);

    // A payload broken afterwards fails the next inspection, without a box.
    test::removeTree(installerFolder() + "\\data\\hd\\status_markers\\textures\\stamino.texture");
    p.click(kInspectButton);
    const std::string failed = p.waitLead([](const std::string& t) { return startsWith(t, "검사 실패"); });
    const Error missing =
        refused(Refusal::PayloadIncomplete, "required source missing: data/hd/status_markers/textures/stamino.texture");
    EXPECT_EQ(failed, "검사 실패: " + missing.message() + "\n" + shell::payloadHelp(missing));
    EXPECT_FALSE(p.isEnabled(kInstallButton));
    EXPECT_FALSE(p.dialogOpenOnceSettled());

    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

TEST_F(InstallerE2E, FirstInstallCancelReinstallAndRestore) {
    InstallerProcess p;
    launch(p);
    inspectOk(p);

    // First install into the game's mods folder.
    p.setChecked(kFirstInstallBox, true);
    p.setText(kTargetField, mods());
    std::string confirmation;
    Box done = install(p, true, &confirmation);
    EXPECT_NE(confirmation.find("실제 수정 대상:\n" + firstRoot() + "\n\n자막 ON 10/10, 상승 수치 ON 10/10\n\n"),
              std::string::npos)
        << confirmation;
    EXPECT_TRUE(startsWith(done.text, "설치 완료\n백업: " + installerFolder() + "\\backups\\")) << done.text;
    EXPECT_EQ(done.caption, "설치 완료");
    InstallerProcess::answer(done.hwnd, IDOK);
    EXPECT_EQ(installedFiles(firstRoot()), 50u);
    expectSettledStatus(p, "백업 1개 확인",
                        resultOf(done) + "\n게임을 -mod Talvrin 옵션으로 실행해야 모드가 적용됩니다.\n"
                        "설치된 설정: 자막 ON 10/10, 상승 수치 ON 10/10\n" + std::string(kNoBattleNetSettingsLine));
    EXPECT_EQ(p.comboCount(kBackupList), 1);
    EXPECT_NE(p.comboItem(kBackupList, 0).find(" | BeforeInstall | "), std::string::npos);
    EXPECT_TRUE(p.screenshot("after_install"));

    // Answering No changes nothing and frees the target's lock.
    p.setChecked(kFirstInstallBox, false);
    p.setText(kTargetField, firstRoot());
    const auto before = test::InstallFixture::files(firstRoot());
    install(p, false);
    EXPECT_EQ(p.waitLeadIs("설치가 취소되었습니다."),
              "설치가 취소되었습니다.");
    EXPECT_EQ(test::InstallFixture::files(firstRoot()), before);
    HANDLE lock = CreateMutexW(nullptr, FALSE, shell::targetMutexName(firstRoot()).c_str());
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(WaitForSingleObject(lock, 0), WAIT_OBJECT_0);
    ReleaseMutex(lock);
    CloseHandle(lock);

    // Reinstall with some boxes cleared, one of them as a player's click does
    // (the box changed, then the window told).
    for (size_t row : {0, 1, 2}) p.setChecked(shell::captionBox(row), false);
    p.click(shell::captionBox(0));
    p.setChecked(shell::bonusBox(3), false);
    p.setChecked(shell::bonusBox(9), false);
    done = install(p, true, &confirmation);
    EXPECT_NE(confirmation.find("\n자막 ON 7/10, 상승 수치 ON 5/7\n"), std::string::npos) << confirmation;
    InstallerProcess::answer(done.hwnd, IDOK);
    for (size_t i = 0; i < kShrineCount; ++i) {
        auto doc = parseJSONFile(firstRoot() + "\\" + std::string(shrines[i].Overlay), kOverlayFileLimit);
        ASSERT_FALSE(doc.error()) << doc.error().message();
        const JsonValue* owned = findOwnedEntity(doc.value(), shrines[i]);
        if (i <= 2) {
            EXPECT_EQ(owned, nullptr) << i;
            continue;
        }
        ASSERT_NE(owned, nullptr) << i;
        const bool bonus = i != 3 && i != 9;
        EXPECT_EQ(*owned->find("components")->asArray()[0].find("filename"),
                  JsonValue(particlePath(bonus ? shrines[i].BonusMarker : shrines[i].NameMarker)))
            << i;
    }
    expectSettledStatus(p, "백업 2개 확인",
                        resultOf(done) + "\n설치된 설정: 자막 ON 7/10, 상승 수치 ON 5/7\n" + std::string(kNoBattleNetSettingsLine));

    // Restore the newest backup: the state before the reinstall comes back.
    EXPECT_EQ(p.comboSelection(kBackupList), 0);
    Box confirm = press(p, kRestoreButton);
    EXPECT_EQ(confirm.caption, "백업 복구");
    EXPECT_TRUE(startsWith(confirm.text, "선택한 백업 상태로 되돌립니다.")) << confirm.text;
    InstallerProcess::answer(confirm.hwnd, IDYES);
    Box restored = waitBox(p);
    EXPECT_TRUE(startsWith(restored.text, "복구 완료\n복구 직전 백업: ")) << restored.text;
    InstallerProcess::answer(restored.hwnd, IDOK);
    EXPECT_EQ(test::InstallFixture::files(firstRoot()), before);
    // Restored to all twenty on: the boxes follow, and the status says it.
    expectSettledStatus(p, "백업 3개 확인",
                        resultOf(restored) + "\n설치된 설정: 자막 ON 10/10, 상승 수치 ON 10/10\n" +
                            std::string(kNoBattleNetSettingsLine));
    // A click made before the reinstall is spent: the clicked box follows too.
    for (size_t i = 0; i < kShrineCount; ++i) {
        EXPECT_TRUE(p.isChecked(shell::captionBox(i))) << i;
        EXPECT_TRUE(p.isChecked(shell::bonusBox(i))) << i;
    }
    EXPECT_NE(p.comboItem(kBackupList, 0).find(" | BeforeRestore | "), std::string::npos);

    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

TEST_F(InstallerE2E, SecondCopyAndAHeldTargetLock) {
    InstallerProcess first;
    launch(first);

    InstallerProcess second;
    ASSERT_TRUE(second.start(exe()));
    // Boxes are found by process id, so this works although no main window of the second copy was
    // waited for.
    HWND box = second.waitForBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(InstallerProcess::boxText(box), "이미 같은 설치기가 실행 중입니다.");
    InstallerProcess::answer(box, IDOK);
    EXPECT_EQ(second.waitForExit(), 0);
    // The second copy's exit must leave the first process and its window alone.
    EXPECT_TRUE(first.running());
    EXPECT_TRUE(IsWindow(first.window()));

    // Another process holds the target's lock: the install fails at once, without a log.
    inspectOk(first);
    test::makeDirs(firstRoot());
    HANDLE lock = CreateMutexW(nullptr, FALSE, shell::targetMutexName(firstRoot()).c_str());
    // The mutex now belongs to this thread, so the installer cannot take it until ReleaseMutex. It
    // must be held before the button is pressed.
    ASSERT_EQ(WaitForSingleObject(lock, 0), WAIT_OBJECT_0);
    first.setText(kTargetField, firstRoot());
    // The first box is already the failure: the lock is tried before the player is asked to
    // confirm.
    Box failed = press(first, kInstallButton);
    EXPECT_EQ(failed.text, "설치 실패: another installer is using the same target\n" +
                               shell::lockHelp(refused(Refusal::TargetInUse, "another installer is using the same target")));
    EXPECT_EQ(failed.caption, "설치 실패");
    InstallerProcess::answer(failed.hwnd, IDOK);
    ReleaseMutex(lock);
    CloseHandle(lock);
    // A failed install would be recognised by INSTALL_FAILED in a file name, so every name under
    // the installer's folder is searched.
    for (const auto& [rel, bytes] : test::InstallFixture::files(installerFolder())) {
        EXPECT_EQ(rel.find("INSTALL_FAILED"), std::string::npos) << rel;
    }
    first.postClose();
    EXPECT_EQ(first.waitForExit(), 0);
}

// The folder dialog resolves a typed relative name against the folder it
// shows, so choosing "pick_me" proves where the dialog opened.
TEST_F(InstallerE2E, BrowseOpensWhereThePlayerMeansAndFillsTheField) {
    const std::string game = dir / "Games\\Diablo II Resurrected";
    test::writeFile(game + "\\D2R.exe", "MZ");
    test::makeDirs(game + "\\mods\\pick_me");
    test::makeDirs(dir / "typed\\pick_me");
    const RegisteredGame registered(game);
    ASSERT_TRUE(registered.ok);

    InstallerProcess p;
    launch(p);
    const auto choose = [&](const char* name) {
        Box dialog = press(p, kBrowseButton);
        SendMessageW(GetDlgItem(dialog.hwnd, 1152), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wideText(name).c_str()));
        InstallerProcess::answer(dialog.hwnd, IDOK);
    };
    // An empty field: the game's mods folder.
    choose("pick_me");
    EXPECT_EQ(p.text(kTargetField), game + "\\mods\\pick_me");
    // A typed folder, with blanks and quotes around it, wins over the game.
    p.setText(kTargetField, "  \"" + dir / "typed" + "\"  ");
    choose("pick_me");
    EXPECT_EQ(p.text(kTargetField), dir / "typed\\pick_me");
    // Cancelling leaves the field as it was.
    Box dialog = press(p, kBrowseButton);
    InstallerProcess::answer(dialog.hwnd, IDCANCEL);
    EXPECT_FALSE(p.dialogOpenOnceSettled());
    EXPECT_EQ(p.text(kTargetField), dir / "typed\\pick_me");

    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

// A first start with an empty field names the game that discovery finds:
// its mods folder with the box ticked while it holds no folder of this mod,
// with a line on what was found and what to press; the next start, with
// the mod there, names its folder.
TEST_F(InstallerE2E, AFirstStartNamesTheGameDiscoveryFinds) {
    const std::string game = dir / "Games\\Diablo II Resurrected";
    test::writeFile(game + "\\D2R.exe", "MZ");
    test::makeDirs(game + "\\mods");
    const RegisteredGame registered(game);
    ASSERT_TRUE(registered.ok);
    {
        InstallerProcess p;
        launch(p);
        const std::string found = "게임 폴더를 찾아 그 mods 폴더를 골랐습니다: " + game +
                                  "\n[검사]를 누른 뒤 [설치]를 누르면 이 모드를 처음 설치합니다.";
        EXPECT_TRUE(contains(p.waitStatus([&](const std::string& t) { return contains(t, found); }), found))
            << p.text(kStatusLabel);
        EXPECT_EQ(p.text(kTargetField), game + "\\mods");
        EXPECT_TRUE(p.isChecked(kFirstInstallBox));
        EXPECT_TRUE(p.screenshot("first_start_names_the_game"));
        inspectOk(p);
        Box done = install(p, true);
        EXPECT_EQ(done.caption, "설치 완료") << done.text;
        InstallerProcess::answer(done.hwnd, IDOK);
        p.postClose();
        EXPECT_EQ(p.waitForExit(), 0);
    }
    // The backups are gone: discovery names the mod folder it finds.
    test::removeTree(installerFolder() + "\\backups");
    InstallerProcess again;
    launch(again);
    const std::string modFolder = game + "\\mods\\Talvrin";
    const std::string found = "게임 폴더에서 이 모드의 폴더를 찾아 골랐습니다: " + modFolder;
    EXPECT_TRUE(contains(again.waitStatus([&](const std::string& t) { return contains(t, found); }), found))
        << again.text(kStatusLabel);
    EXPECT_EQ(again.text(kTargetField), modFolder);
    EXPECT_FALSE(again.isChecked(kFirstInstallBox));
    again.postClose();
    EXPECT_EQ(again.waitForExit(), 0);
}

// The layout at 96 DPI, scaled by the window's DPI otherwise, the whole
// window inside the work area and every control inside the client area. Run
// again by scripts/hidpi-check at 192 DPI, at 144 DPI on 1920 x 1080 above a
// taskbar and at 96 DPI on 1366 x 768 (QM_EXPECT_DPI, QM_EXPECT_WORKAREA as
// "left,top,right,bottom").
TEST_F(InstallerE2E, LayoutFollowsTheWindowDpi) {
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    InstallerProcess p;
    launch(p);
    const UINT dpi = GetDpiForWindow(p.window());
    char expected[16] = {};
    if (GetEnvironmentVariableA("QM_EXPECT_DPI", expected, sizeof expected) > 0) {
        EXPECT_EQ(dpi, static_cast<UINT>(atoi(expected)));
    }
    const auto scaled = [&](int v) { return MulDiv(v, static_cast<int>(dpi), 96); };
    RECT client{};
    GetClientRect(p.window(), &client);
    EXPECT_EQ(client.right, scaled(765));
    EXPECT_EQ(client.bottom, scaled(570));

    // The whole window where the player can see it.
    RECT window{};
    GetWindowRect(p.window(), &window);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(p.window(), MONITOR_DEFAULTTONEAREST), &monitor));
    const RECT work = monitor.rcWork;
    char workArea[64] = {};
    if (GetEnvironmentVariableA("QM_EXPECT_WORKAREA", workArea, sizeof workArea) > 0) {
        // The system sees the work area the screen was given.
        RECT given{};
        ASSERT_EQ(sscanf(workArea, "%ld,%ld,%ld,%ld", &given.left, &given.top, &given.right, &given.bottom), 4) << workArea;
        EXPECT_TRUE(EqualRect(&given, &work)) << work.left << "," << work.top << "," << work.right << "," << work.bottom;
    }
    EXPECT_GE(window.left, work.left);
    EXPECT_GE(window.top, work.top);
    EXPECT_LE(window.right, work.right) << window.right - window.left << " wide";
    EXPECT_LE(window.bottom, work.bottom) << window.bottom - window.top << " high";
    // Every control inside the client area, so nothing needs scrolling.
    for (HWND child = GetWindow(p.window(), GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT r{};
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, p.window(), reinterpret_cast<POINT*>(&r), 2);
        const int id = GetDlgCtrlID(child);
        EXPECT_GE(r.left, 0) << id;
        EXPECT_GE(r.top, 0) << id;
        EXPECT_LE(r.right, client.right) << id;
        if (id != kBackupList) {
            EXPECT_LE(r.bottom, client.bottom) << id;  // the list's height is its drop-down's
        }
    }

    // Two columns of five shrines, row by row: row 4 holds shrines 8 and 9.
    struct Spot {
        int id, x, y, width, height;
    } spots[] = {{kTargetField, 105, 42, 530, 25},        {kBrowseButton, 645, 41, 100, 27},
                 {shell::captionBox(0), 105, 128, 180, 24}, {shell::bonusBox(1), 615, 128, 130, 24},
                 {shell::captionBox(8), 105, 248, 180, 24}, {shell::bonusBox(9), 615, 248, 130, 24},
                 {kStatusLabel, 105, 354, 640, 96},        {kRestoreButton, 255, 498, 150, 30},
                 {shell::kTidyButton, 415, 498, 150, 30}};
    for (const Spot& s : spots) {
        RECT r{};
        GetWindowRect(p.control(s.id), &r);
        MapWindowPoints(nullptr, p.window(), reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left, scaled(s.x)) << s.id;
        EXPECT_EQ(r.top, scaled(s.y)) << s.id;
        EXPECT_EQ(r.right - r.left, scaled(s.width)) << s.id;
        if (s.id != 106) {
            EXPECT_EQ(r.bottom - r.top, scaled(s.height)) << s.id;
        }
    }
    // No two controls shown share a pixel (the list as it is closed).
    std::vector<std::pair<int, RECT>> shown;
    for (HWND child = GetWindow(p.window(), GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child)) continue;
        RECT r{};
        GetWindowRect(child, &r);
        shown.emplace_back(GetDlgCtrlID(child), r);
    }
    for (size_t i = 0; i < shown.size(); ++i) {
        for (size_t j = i + 1; j < shown.size(); ++j) {
            RECT both{};
            EXPECT_FALSE(IntersectRect(&both, &shown[i].second, &shown[j].second))
                << shown[i].first << " and " << shown[j].first << " overlap at " << dpi << " DPI";
        }
    }
    EXPECT_TRUE(p.screenshot("layout_" + std::to_string(dpi) + "dpi"));
    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

TEST_F(InstallerE2E, PayloadChangedAfterInspectionWithdrawsIt) {
    InstallerProcess p;
    launch(p);
    inspectOk(p);
    // The file still exists and only its content differs, so a check for missing files alone would
    // not notice it.
    test::writeFile(installerFolder() + "\\data\\hd\\status_markers\\particles\\combatn.particles", "edited");
    p.setChecked(kFirstInstallBox, true);
    p.setText(kTargetField, mods());
    Box failed = press(p, kInstallButton);
    EXPECT_EQ(failed.text, "설치 실패: source changed after inspection: data/hd/status_markers/particles/combatn.particles");
    InstallerProcess::answer(failed.hwnd, IDOK);
    // The failed install also withdraws the inspection: the player has to inspect again before
    // installing.
    EXPECT_FALSE(p.isEnabled(kInstallButton));
    // The change must be found before anything is written, so not even the mod's folder may exist.
    EXPECT_FALSE(test::exists(mods() + "\\Talvrin"));
    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

TEST_F(InstallerE2E, CloseDuringAnInstallIsRefusedAndTheInstallCompletes) {
    // The payload is changed before the window is made ready, because a change after the
    // inspection would make the install fail.
    const std::string big = makeAssetsLarge();
    InstallerProcess p;
    readyForFirstInstall(p);
    Box done = closeRefusedUntilDone(p, kInstallButton);
    EXPECT_TRUE(startsWith(done.text, "설치 완료\n백업: ")) << done.text;
    EXPECT_EQ(installedFiles(firstRoot()), 50u);
    // Comparing the whole content shows that the attempted close did not cut the copy short.
    EXPECT_EQ(test::readFile(firstRoot() + "\\hd\\status_markers\\textures\\experio.texture"), big);
    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

}  // namespace
}  // namespace qm::e2e
