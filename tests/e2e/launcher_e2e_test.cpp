// Playing with the mod from the window: the launch option's state in the
// status, the game started with -mod (directly, or through Steam), the
// option put into Battle.net's settings only while Battle.net is closed,
// with a copy kept and no other byte changed, and taken out after a remove.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>

#include "app/player_notes.h"
#include "core/game/game_arguments.h"
#include "e2e/installer_driver.h"
#include "e2e/installer_fixture.h"
#include "support/build_path.h"
#include "support/held_by_other_process.h"
#include "support/install_fixture.h"
#include "support/steam_account_text.h"
#include "support/temp_dir.h"
#include "support/wine_paths.h"

namespace qm::e2e {
namespace {

using shell::kLaunchOptionButton;
using shell::kPlayButton;
using shell::kRemoveButton;

// What a stand-in program recorded when it was started: command line, working folder.
struct Started {
    std::string commandLine, folder;
};
std::optional<Started> waitStarted(const std::string& exe) {
    const std::string record = exe + ".started";
    for (int waited = 0; waited < 30000; waited += 100) {
        if (test::exists(record)) {
            const std::string text = test::readFile(record);
            const size_t cut = text.find('\n');
            return Started{text.substr(0, cut), text.substr(cut + 1, text.find('\n', cut + 1) - cut - 1)};
        }
        Sleep(100);
    }
    return std::nullopt;
}

// APPDATA for the installers started by this test, put back afterwards.
class ScopedAppData {
public:
    explicit ScopedAppData(const std::string& folder) {
        wchar_t old[32768];
        const DWORD n = GetEnvironmentVariableW(L"APPDATA", old, 32768);
        had_ = n > 0 && n < 32768;
        if (had_) old_ = old;
        SetEnvironmentVariableW(L"APPDATA", wideText(folder).c_str());
    }
    ~ScopedAppData() { SetEnvironmentVariableW(L"APPDATA", had_ ? old_.c_str() : nullptr); }
    ScopedAppData(const ScopedAppData&) = delete;
    ScopedAppData& operator=(const ScopedAppData&) = delete;

private:
    bool had_ = false;
    std::wstring old_;
};

// Steam's own registry value naming its root, taken away afterwards.
class ScopedSteamPath {
public:
    explicit ScopedSteamPath(const std::string& root) {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS) return;
        const std::wstring value = wideText(root);
        RegSetValueExW(key, L"SteamPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
    ~ScopedSteamPath() { RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, L"SteamPath"); }
    ScopedSteamPath(const ScopedSteamPath&) = delete;
    ScopedSteamPath& operator=(const ScopedSteamPath&) = delete;

private:
    static constexpr const wchar_t* kKey = L"Software\\Valve\\Steam";
};

class LauncherE2E : public InstallerE2E {
protected:
    std::string game() const { return dir / "Diablo II Resurrected"; }
    std::string config() const { return dir / "appdata\\Battle.net\\Battle.net.config"; }
    void standIn(const std::string& exe) const { test::writeFile(exe, test::readFile(QM_RECORD_START_EXE)); }
    // A stand-in running under exeName's name while button is pressed: the
    // refusal box comes, and the stand-in ends well.
    void refusedWhileRunning(const InstallerProcess& p, const std::string& exeName, int button, const char* caption,
                             const char* start) const {
        const std::string exe = dir / ("running\\" + exeName);
        test::writeFile(exe, test::readFile(test::HeldFile::helperExe()));
        test::writeFile(dir / "held.txt", "x");
        test::HeldFile running(dir / "held.txt", test::HeldFile::Sharing::Reading, exe);
        ASSERT_TRUE(running.held());
        Box refused = press(p, button);
        EXPECT_EQ(refused.caption, caption);
        EXPECT_TRUE(startsWith(refused.text, start)) << refused.text;
        InstallerProcess::answer(refused.hwnd, IDOK);
        EXPECT_TRUE(running.endedWell());
    }
    // Started, inspected, and a first install into modsFolder, its box answered.
    void firstInstallInto(InstallerProcess& p, const std::string& modsFolder) const {
        launch(p);
        inspectOk(p);
        p.setChecked(kFirstInstallBox, true);
        p.setText(kTargetField, modsFolder);
        Box installed = install(p, true);
        InstallerProcess::answer(installed.hwnd, IDOK);
    }
    // A Battle.net game whose settings hold settings, and a first install into its mods folder, its box answered.
    void firstInstallBesideBattleNet(InstallerProcess& p, const std::string& settings) const {
        test::writeFile(config(), settings);
        standIn(game() + "\\D2R.exe");
        readyForFirstInstall(p);
        Box installed = install(p, true);
        InstallerProcess::answer(installed.hwnd, IDOK);
    }
    // A Steam root with steam.exe, the game in a library of its own with its
    // mods folder, an APPDATA of the test's, and Steam's registry value
    // naming the root, for as long as it lives.
    struct SteamGame {
        explicit SteamGame(const LauncherE2E& t)
            : appData(t.dir / "appdata"),
              steam(t.dir / "Steam"),
              library(t.dir / "SteamLibrary\\steamapps\\common\\Diablo II Resurrected"),
              steamPath(steam) {
            t.standIn(library + "\\D2R.exe");
            t.standIn(steam + "\\steam.exe");
            test::makeDirs(library + "\\mods");
        }
        ScopedAppData appData;
        const std::string steam, library;
        ScopedSteamPath steamPath;
    };
    bool statusHas(const InstallerProcess& p, const std::string& line) const {
        return contains(p.waitStatus([&](const std::string& t) { return contains(t, line); }, 20000), line);
    }
};

TEST_F(LauncherE2E, BattleNetGameStartedWithTheModAndItsOptionSetOnlyWhileBattleNetIsClosed) {
    ScopedAppData appData(dir / "appdata");
    const std::string before =
        "{\n  \"Client\": {\"Sound\": 1},\n  \"Games\": {\n    \"osi\": {\n      \"AdditionalLaunchArguments\": \"-ns\",\n"
        "      \"ServerUid\": \"kr\"\n    }\n  }\n}\n";
    test::writeFile(config(), before);
    standIn(game() + "\\D2R.exe");

    InstallerProcess p;
    readyForFirstInstall(p);
    EXPECT_FALSE(p.isEnabled(kPlayButton));
    Box installed = install(p, true);
    InstallerProcess::answer(installed.hwnd, IDOK);
    EXPECT_TRUE(statusHas(p, "Battle.net 실행 옵션에 -mod Talvrin 옵션이 없어 게임이 이 모드를 읽지 않습니다. [실행 옵션 넣기]로 넣을 수 "
                             "있습니다."))
        << p.text(kStatusLabel);
    EXPECT_TRUE(p.isEnabled(kPlayButton));
    EXPECT_TRUE(p.isEnabled(kLaunchOptionButton));
    EXPECT_TRUE(p.screenshot("launch_option_absent"));

    // The game already running (a stand-in by its name): nothing starts.
    refusedWhileRunning(p, "D2R.exe", kPlayButton, "게임 실행", "게임(D2R.exe)이 이미 실행 중입니다.");
    EXPECT_FALSE(test::exists(game() + "\\D2R.exe.started"));

    // The game, started by the button: Battle.net's own -ns and -mod Talvrin, in the game folder.
    p.click(kPlayButton);
    const std::optional<Started> started = waitStarted(game() + "\\D2R.exe");
    ASSERT_TRUE(started);
    EXPECT_EQ(started->commandLine, quoteArgument(game() + "\\D2R.exe") + " -ns -mod Talvrin");
    EXPECT_TRUE(test::InstallFixture::files(game()).contains("D2R.exe.started"));
    EXPECT_EQ(started->folder, game());
    EXPECT_TRUE(statusHas(p, "게임을 -mod Talvrin 옵션으로 실행했습니다: " + game() + "\\D2R.exe"));

    // Battle.net running: nothing changes.
    refusedWhileRunning(p, "Battle.net.exe", kLaunchOptionButton, "실행 옵션 넣기", "Battle.net이(가) 실행 중입니다.");
    EXPECT_EQ(test::readFile(config()), before);

    // Closed: No changes nothing, Yes changes that one value and keeps a copy.
    Box confirm = press(p, kLaunchOptionButton);
    EXPECT_TRUE(contains(confirm.text, "\n파일: " + config() + "\n지금: -ns\n바꾼 뒤: -ns -mod Talvrin\n")) << confirm.text;
    InstallerProcess::answer(confirm.hwnd, IDNO);
    EXPECT_TRUE(statusHas(p, "실행 옵션을 바꾸지 않았습니다."));
    EXPECT_EQ(test::readFile(config()), before);
    confirm = press(p, kLaunchOptionButton);
    InstallerProcess::answer(confirm.hwnd, IDYES);
    Box done = waitBox(p);
    EXPECT_TRUE(startsWith(done.text, "Battle.net 실행 옵션을 \"-ns -mod Talvrin\"(으)로 바꿨습니다.\n원래 파일의 사본: " +
                                          installerFolder() + "\\backups\\"))
        << done.text;
    InstallerProcess::answer(done.hwnd, IDOK);
    std::string expected = before;
    expected.replace(expected.find("\"-ns\""), 5, "\"-ns -mod Talvrin\"");
    EXPECT_EQ(test::readFile(config()), expected);
    const std::string copy = done.text.substr(done.text.find("사본: ") + std::string("사본: ").size());
    EXPECT_EQ(test::readFile(copy), before);
    EXPECT_TRUE(statusHas(p, "Battle.net 실행 옵션에 -mod Talvrin 옵션이 있습니다."));
    EXPECT_FALSE(p.isEnabled(kLaunchOptionButton));
    // The copy is no backup of a data root: the list still holds the install's alone.
    EXPECT_EQ(p.comboCount(kBackupList), 1);

    // Another mod named: the status says so.
    std::string other = before;
    other.replace(other.find("\"-ns\""), 5, "\"-mod Other\"");
    test::writeFile(config(), other);
    p.chooseComboItem(kBackupList, 0);
    EXPECT_TRUE(statusHas(p, "Battle.net 실행 옵션의 -mod Other 옵션 때문에 게임이 다른 모드를 읽습니다."));
    test::writeFile(config(), expected);
    p.chooseComboItem(kBackupList, 0);
    EXPECT_TRUE(statusHas(p, "Battle.net 실행 옵션에 -mod Talvrin 옵션이 있습니다."));

    // A remove that takes the mod folder away offers to take -mod out again.
    p.setText(kTargetField, mods() + "\\Talvrin");
    Box ask = press(p, kRemoveButton);
    InstallerProcess::answer(ask.hwnd, IDYES);
    Box removed = waitBox(p);
    EXPECT_EQ(removed.caption, "제거 완료");
    // The window offers next: the done text does not send the player there.
    EXPECT_FALSE(contains(removed.text, "옵션을 빼세요")) << removed.text;
    InstallerProcess::answer(removed.hwnd, IDOK);
    Box offer = waitBox(p);
    EXPECT_EQ(offer.caption, "실행 옵션 빼기");
    EXPECT_TRUE(contains(offer.text, "\n바꾼 뒤: -ns\n")) << offer.text;
    InstallerProcess::answer(offer.hwnd, IDYES);
    Box taken = waitBox(p);
    EXPECT_EQ(taken.caption, "실행 옵션 빼기");
    EXPECT_TRUE(startsWith(taken.text, "Battle.net 실행 옵션을 \"-ns\"(으)로 바꿨습니다.")) << taken.text;
    InstallerProcess::answer(taken.hwnd, IDOK);
    EXPECT_EQ(test::readFile(config()), before);

    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

// Play starts the game as Battle.net would: with the player's own arguments
// there, and the -mod they already hold once.
TEST_F(LauncherE2E, PlayKeepsThePlayersOwnBattleNetArguments) {
    ScopedAppData appData(dir / "appdata");
    const std::string settings =
        "{\n  \"Games\": {\n    \"osi\": {\n      \"AdditionalLaunchArguments\": \"-ns -mod Talvrin\"\n    }\n  }\n}\n";

    InstallerProcess p;
    firstInstallBesideBattleNet(p, settings);
    ASSERT_TRUE(statusHas(p, "Battle.net 실행 옵션에 -mod Talvrin 옵션이 있습니다.")) << p.text(kStatusLabel);
    ASSERT_TRUE(p.isEnabled(kPlayButton));
    p.click(kPlayButton);
    const std::optional<Started> started = waitStarted(game() + "\\D2R.exe");
    ASSERT_TRUE(started);
    EXPECT_EQ(started->commandLine, quoteArgument(game() + "\\D2R.exe") + " -ns -mod Talvrin");
    EXPECT_EQ(started->folder, game());
    EXPECT_EQ(test::readFile(config()), settings);

    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

// Battle.net's own write between the question and the answer: the change is
// refused, the file keeps that write, and the window stays up to say so.
TEST_F(LauncherE2E, ASettingsFileChangedBeforeTheAnswerIsLeftAsItIs) {
    ScopedAppData appData(dir / "appdata");
    const std::string before =
        "{\n  \"Games\": {\n    \"osi\": {\n      \"AdditionalLaunchArguments\": \"-ns\"\n    }\n  }\n}\n";

    InstallerProcess p;
    firstInstallBesideBattleNet(p, before);
    ASSERT_TRUE(statusHas(p, "Battle.net 실행 옵션에 -mod Talvrin 옵션이 없어")) << p.text(kStatusLabel);
    ASSERT_TRUE(p.isEnabled(kLaunchOptionButton));

    Box confirm = press(p, kLaunchOptionButton);
    std::string changed = before;
    changed.replace(changed.find("\"-ns\""), 5, "\"-ns -lowdetail\"");
    test::writeFile(config(), changed);
    InstallerProcess::answer(confirm.hwnd, IDYES);
    Box failed = waitBox(p);
    EXPECT_EQ(failed.caption, "실행 옵션 넣기");
    EXPECT_TRUE(contains(failed.text, "launcher settings changed since they were read; press again")) << failed.text;
    EXPECT_TRUE(contains(failed.text, "\n설정 파일은 그대로입니다.")) << failed.text;
    InstallerProcess::answer(failed.hwnd, IDOK);
    EXPECT_EQ(test::readFile(config()), changed);
    // No copy of a file that was never changed.
    for (const auto& [rel, bytes] : test::InstallFixture::files(installerFolder() + "\\backups")) {
        EXPECT_FALSE(contains(rel, "Battle.net.config")) << rel;
    }

    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

// A restore of the backup made before the first install leaves the mod's
// folders empty: -mod naming it is offered to go, as after a remove, and
// the player's own arguments stay.
TEST_F(LauncherE2E, AnOptionLeftAfterARestoreToTheStartIsOfferedToGo) {
    ScopedAppData appData(dir / "appdata");
    const std::string withMod = "{\n  \"Games\": {\"osi\": {\"AdditionalLaunchArguments\": \"-ns -mod Talvrin\"}}\n}\n";
    InstallerProcess p;
    firstInstallBesideBattleNet(p, withMod);
    EXPECT_TRUE(statusHas(p, "Battle.net 실행 옵션에 -mod Talvrin 옵션이 있습니다."));
    p.waitLeadIs("백업 1개 확인");
    p.chooseComboItem(kBackupList, 0);
    Box confirm = press(p, kRestoreButton);
    EXPECT_EQ(confirm.caption, "백업 복구");
    InstallerProcess::answer(confirm.hwnd, IDYES);
    Box restored = waitBox(p);
    EXPECT_TRUE(startsWith(restored.text, "복구 완료\n")) << restored.text;
    InstallerProcess::answer(restored.hwnd, IDOK);
    Box offer = waitBox(p);
    EXPECT_EQ(offer.caption, "실행 옵션 빼기");
    EXPECT_TRUE(contains(offer.text, "모드 폴더에 이 모드가 더 이상 없으므로 이 옵션을 뺄까요?")) << offer.text;
    EXPECT_TRUE(contains(offer.text, "\n바꾼 뒤: -ns\n")) << offer.text;
    InstallerProcess::answer(offer.hwnd, IDYES);
    Box taken = waitBox(p);
    EXPECT_EQ(taken.caption, "실행 옵션 빼기");
    InstallerProcess::answer(taken.hwnd, IDOK);
    EXPECT_EQ(test::readFile(config()), "{\n  \"Games\": {\"osi\": {\"AdditionalLaunchArguments\": \"-ns\"}}\n}\n");

    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

// Kept when the window offered to take it out: the status says -mod is
// still there and where to take it out.
TEST_F(LauncherE2E, AnOptionKeptAfterARemoveIsNamedInTheStatus) {
    ScopedAppData appData(dir / "appdata");
    const std::string before = "{\n  \"Games\": {\"osi\": {\"AdditionalLaunchArguments\": \"-mod Talvrin\"}}\n}\n";
    InstallerProcess p;
    firstInstallBesideBattleNet(p, before);
    EXPECT_TRUE(statusHas(p, "Battle.net 실행 옵션에 -mod Talvrin 옵션이 있습니다."));
    Box ask = press(p, kRemoveButton);
    InstallerProcess::answer(ask.hwnd, IDYES);
    Box removed = waitBox(p);
    EXPECT_EQ(removed.caption, "제거 완료");
    InstallerProcess::answer(removed.hwnd, IDOK);
    Box offer = waitBox(p);
    EXPECT_EQ(offer.caption, "실행 옵션 빼기");
    InstallerProcess::answer(offer.hwnd, IDNO);
    EXPECT_TRUE(statusHas(p, shell::optionLeftAfterRemoveText("Battle.net", "Talvrin"))) << p.text(kStatusLabel);
    EXPECT_EQ(test::readFile(config()), before);

    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

// Under Wine, a Battle.net game installed in another prefix (Lutris's, seen
// through Z:) is not this prefix's Battle.net's to start: neither button
// acts, the status says why before any press, and this prefix's Battle.net
// settings are neither changed nor told as the game's.
TEST_F(LauncherE2E, ABattleNetGameInAnotherPrefixIsNeitherStartedNorGivenThisPrefixsOption) {
    ScopedAppData appData(dir / "appdata");
    const std::string before = "{\n  \"Games\": {\"osi\": {\"AdditionalLaunchArguments\": \"-ns\"}}\n}\n";
    test::writeFile(config(), before);
    const std::string inPrefix = "lutris\\drive_c\\Program Files (x86)\\Diablo II Resurrected";
    standIn(dir / (inPrefix + "\\D2R.exe"));
    test::makeDirs(dir / (inPrefix + "\\mods"));
    const std::string unixDir = test::unixPathOf(dir.path());
    ASSERT_FALSE(unixDir.empty());
    const std::string otherGame = test::buildPath(unixDir) + "\\" + inPrefix;
    ASSERT_TRUE(startsWith(otherGame, "Z:\\")) << otherGame;

    InstallerProcess p;
    firstInstallInto(p, otherGame + "\\mods");
    const std::string both =
        "이 게임은 이 Wine 접두사(prefix)의 C: 드라이브 밖에 있어 이 접두사의 Battle.net이(가) 실행하는 게임인지 알 수 없으므로 "
        "[게임 실행]과 [실행 옵션 넣기]를 쓸 수 없습니다. -mod Talvrin 옵션은 게임을 실행하는 Battle.net에서 직접 넣으세요.";
    EXPECT_TRUE(statusHas(p, both)) << p.text(kStatusLabel);
    EXPECT_FALSE(contains(p.text(kStatusLabel), "Battle.net 실행 옵션에")) << p.text(kStatusLabel);
    EXPECT_FALSE(p.isEnabled(kPlayButton));
    EXPECT_FALSE(p.isEnabled(kLaunchOptionButton));
    EXPECT_TRUE(p.screenshot("launcher_in_another_prefix"));

    // This prefix's settings holding -mod Talvrin say nothing of that game.
    std::string holding = before;
    holding.replace(holding.find("\"-ns\""), 5, "\"-ns -mod Talvrin\"");
    test::writeFile(config(), holding);
    p.chooseComboItem(kBackupList, 0);
    EXPECT_TRUE(statusHas(p, "이 게임은 이 Wine 접두사(prefix)의 C: 드라이브 밖에 있어 이 접두사의 Battle.net이(가) 실행하는 게임인지 "
                             "알 수 없으므로 [게임 실행]을 쓸 수 없습니다."))
        << p.text(kStatusLabel);
    EXPECT_FALSE(contains(p.text(kStatusLabel), "옵션이 있습니다")) << p.text(kStatusLabel);
    EXPECT_FALSE(p.isEnabled(kPlayButton));
    EXPECT_FALSE(p.isEnabled(kLaunchOptionButton));

    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
    EXPECT_EQ(test::readFile(config()), holding);
    EXPECT_FALSE(test::exists(dir / (inPrefix + "\\D2R.exe.started")));
}

// Steam is found by its own root, whether or not an account's settings were.
TEST_F(LauncherE2E, ASteamGameIsStartedThroughSteamWithoutAnyAccountSettings) {
    const SteamGame game(*this);
    const std::string &steam = game.steam, &library = game.library;

    InstallerProcess p;
    firstInstallInto(p, library + "\\mods");
    EXPECT_TRUE(statusHas(p, "Steam 설정 파일을 찾지 못해 [실행 옵션 넣기]를 쓸 수 없습니다.")) << p.text(kStatusLabel);
    p.click(kPlayButton);
    const std::optional<Started> started = waitStarted(steam + "\\steam.exe");
    ASSERT_TRUE(started);
    EXPECT_TRUE(contains(started->commandLine, " -applaunch 2536520 -mod Talvrin")) << started->commandLine;

    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

TEST_F(LauncherE2E, ASteamLibraryGameIsStartedThroughSteam) {
    const SteamGame game(*this);
    const std::string &steam = game.steam, &library = game.library;
    // Two accounts: the one that played the game counts, not the first.
    const auto account = [&](const char* id, const std::string& apps) {
        test::writeFile(steam + "\\userdata\\" + id + "\\config\\localconfig.vdf", test::steamLocalConfig(apps));
    };
    account("11111", test::steamAppBlock("570", "-mod Other"));
    account("12345", test::steamAppBlock("2536520", "-mod Talvrin"));

    InstallerProcess p;
    firstInstallInto(p, library + "\\mods");
    EXPECT_TRUE(statusHas(p, "Steam 실행 옵션에 -mod Talvrin 옵션이 있습니다.")) << p.text(kStatusLabel);
    EXPECT_FALSE(p.isEnabled(kLaunchOptionButton));
    p.click(kPlayButton);
    const std::optional<Started> started = waitStarted(steam + "\\steam.exe");
    ASSERT_TRUE(started);
    EXPECT_TRUE(contains(started->commandLine, " -applaunch 2536520 -mod Talvrin")) << started->commandLine;
    EXPECT_FALSE(test::exists(library + "\\D2R.exe.started"));

    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

}  // namespace
}  // namespace qm::e2e
