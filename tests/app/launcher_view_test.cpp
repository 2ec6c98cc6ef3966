// The game and launcher of a named target, the status line about its launch
// option, the command that starts it, and which paths under Wine belong to
// this prefix.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>

#include "app/launcher_view.h"
#include "app/target_model.h"
#include "main_windows/flows/launcher_flow.h"
#include "main_windows/system/elevation.h"
#include "main_windows/system/game_discovery.h"
#include "main_windows/system/wine_discovery.h"
#include "platform/fault_injection.h"
#include "platform/wide.h"
#include "support/steam_account_text.h"
#include "support/temp_dir.h"

namespace qm::shell {
namespace {

// A game of the launcher whose mod folder is named modName.
LauncherView gameOf(Launcher kind, const char* modName) {
    LauncherView v;
    v.inGame = true;
    v.kind = kind;
    v.modName = modName;
    return v;
}

TEST(LauncherView, TheGameOfADataRootAndItsLauncher) {
    struct Case {
        const char* dataRoot;
        bool inGame;
        const char* gameFolder;
        const char* modName;
        Launcher kind;
    } cases[] = {
        {"C:\\Program Files (x86)\\Diablo II Resurrected\\mods\\Talvrin\\Talvrin.mpq\\data", true,
         "C:\\Program Files (x86)\\Diablo II Resurrected", "Talvrin", Launcher::BattleNet},
        {"D:\\SteamLibrary\\steamapps\\common\\Diablo II Resurrected\\MODS\\Mine\\other.mpq\\data", true,
         "D:\\SteamLibrary\\steamapps\\common\\Diablo II Resurrected", "Mine", Launcher::Steam},
        {"C:\\Games\\mymods\\Talvrin\\Talvrin.mpq\\data", false, "", "", Launcher::BattleNet},
        {"C:\\Talvrin.mpq\\data", false, "", "", Launcher::BattleNet},
        {"mods\\Talvrin\\Talvrin.mpq\\data", false, "", "Talvrin", Launcher::BattleNet},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataRoot);
        const LauncherView v = gameOfDataRoot(c.dataRoot);
        EXPECT_EQ(v.inGame, c.inGame);
        if (!c.inGame) continue;
        EXPECT_EQ(v.gameFolder, c.gameFolder);
        EXPECT_EQ(v.modName, c.modName);
        EXPECT_EQ(v.kind, c.kind);
    }
}

TEST(LauncherView, TheStatusLineSaysWhatTheGameLoads) {
    LauncherView v;
    v.inGame = true;
    v.modName = "Talvrin";
    v.option = {ModOptionState::Present, ""};
    EXPECT_EQ(launchOptionLine(v), "Battle.net 실행 옵션에 -mod Talvrin 옵션이 있습니다.");
    v.kind = Launcher::Steam;
    v.option = {ModOptionState::None, ""};
    EXPECT_EQ(launchOptionLine(v), "Steam 실행 옵션에 -mod Talvrin 옵션이 없어 게임이 이 모드를 읽지 않습니다.");
    v.settingsRead = true;
    EXPECT_EQ(launchOptionLine(v),
              "Steam 실행 옵션에 -mod Talvrin 옵션이 없어 게임이 이 모드를 읽지 않습니다. [실행 옵션 넣기]로 넣을 수 있습니다.");
    v.option = {ModOptionState::Other, "D2RMM"};
    EXPECT_EQ(launchOptionLine(v),
              "Steam 실행 옵션의 -mod D2RMM 옵션 때문에 게임이 다른 모드를 읽습니다. [실행 옵션 넣기]로 바꿀 수 있습니다.");
    // A button that stays off is not pointed to.
    EXPECT_EQ(launchOptionLine(v, false), "Steam 실행 옵션의 -mod D2RMM 옵션 때문에 게임이 다른 모드를 읽습니다.");
    v.inGame = false;
    EXPECT_EQ(launchOptionLine(v), "");
}

TEST(LauncherView, TheGameIsStartedWithTheModWithoutAShell) {
    LauncherView v;
    v.modName = "My Mod";
    EXPECT_EQ(playCommandLine(v, "C:\\Games\\D2R\\D2R.exe"), "C:\\Games\\D2R\\D2R.exe -mod \"My Mod\"");
    v.kind = Launcher::Steam;
    v.modName = "Talvrin";
    EXPECT_EQ(playCommandLine(v, "C:\\Program Files (x86)\\Steam\\steam.exe"),
              "\"C:\\Program Files (x86)\\Steam\\steam.exe\" -applaunch 2536520 -mod Talvrin");
    // Wine's C: drive is this prefix; Z: is Linux, other letters other places.
    EXPECT_TRUE(insideThisPrefix("C:\\Program Files (x86)\\Diablo II Resurrected"));
    EXPECT_TRUE(insideThisPrefix("c:\\users\\steamuser\\AppData\\Roaming\\Battle.net\\Battle.net.config"));
    EXPECT_FALSE(insideThisPrefix("Z:\\home\\deck\\.local\\share\\Steam\\steamapps\\common\\Diablo II Resurrected"));
    EXPECT_FALSE(insideThisPrefix("D:\\Games"));
    EXPECT_FALSE(insideThisPrefix("C:"));
}

// Only the elevated half of a split token runs above the player; Wine, which
// has no UAC, reports it for every process.
TEST(LauncherView, PlayAndTheSettingsChangeRefuseAnAdministratorsRightsAndANameSteamExpands) {
    EXPECT_TRUE(startsAboveThePlayer(TokenElevationTypeFull, false));
    EXPECT_FALSE(startsAboveThePlayer(TokenElevationTypeFull, true));
    EXPECT_FALSE(startsAboveThePlayer(TokenElevationTypeLimited, false));
    EXPECT_FALSE(startsAboveThePlayer(TokenElevationTypeDefault, false));

    struct Case {
        Launcher kind;
        const char* modName;
        LauncherAction action;
        bool above;
        const char* refusalStart;  // empty: allowed
    } cases[] = {
        {Launcher::BattleNet, "Talvrin", LauncherAction::Play, false, ""},
        {Launcher::Steam, "Talvrin", LauncherAction::SetOption, false, ""},
        {Launcher::BattleNet, "Talvrin", LauncherAction::Play, true, "관리자 권한으로 실행 중인 설치기에서 시작하면"},
        {Launcher::Steam, "Talvrin", LauncherAction::SetOption, true, "관리자 권한으로 실행 중인 설치기는 다른 프로그램의"},
        {Launcher::Steam, "%command%", LauncherAction::Play, false, "모드 폴더 이름(%command%)에 %가 있어"},
        {Launcher::Steam, "a%b", LauncherAction::SetOption, false, "모드 폴더 이름(a%b)에 %가 있어"},
        // Battle.net starts D2R.exe itself and expands nothing.
        {Launcher::BattleNet, "%command%", LauncherAction::Play, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modName);
        const LauncherView v = gameOf(c.kind, c.modName);
        const std::string why = launcherActionRefusal(v, c.action, c.above, false);
        if (*c.refusalStart == '\0') {
            EXPECT_EQ(why, "");
        } else {
            EXPECT_EQ(why.rfind(c.refusalStart, 0), 0u) << why;
        }
    }
}

// The line that says why Play and the launch option are off: one sentence
// for both when they share the reason, none when nothing is refused.
TEST(LauncherView, TheLineForButtonsThatWouldBeRefused) {
    struct Case {
        Launcher kind;
        const char* modName;
        bool above, inTemporaryFolder, optionWanted;
        const char* line;
    } cases[] = {
        {Launcher::Steam, "Talvrin", false, false, true, ""},
        {Launcher::BattleNet, "Talvrin", true, false, true,
         "관리자 권한으로 실행 중이라 [게임 실행]과 [실행 옵션 넣기]를 쓸 수 없습니다. 설치기를 닫고 관리자 권한 없이 다시 실행하세요."},
        {Launcher::BattleNet, "Talvrin", true, false, false,
         "관리자 권한으로 실행 중이라 [게임 실행]을 쓸 수 없습니다. 설치기를 닫고 관리자 권한 없이 다시 실행하세요."},
        {Launcher::Steam, "Tal%vrin", false, false, true,
         "모드 폴더 이름(Tal%vrin)에 %가 있어 Steam이 -mod 옵션을 다르게 읽으므로 [게임 실행]과 [실행 옵션 넣기]를 쓸 수 "
         "없습니다. 모드 폴더 이름에서 %를 뺀 뒤 다시 설치하세요."},
        {Launcher::BattleNet, "Tal%vrin", false, false, true, ""},
        {Launcher::BattleNet, "Talvrin", false, true, true,
         "설치기가 임시 폴더에서 실행되어 [실행 옵션 넣기]를 쓸 수 없습니다. zip 파일을 모두 푼 뒤 그 폴더의 "
         "QuillmereInstaller.exe를 실행하세요."},
        // Play starts nothing beside the exe: the temporary folder leaves it on.
        {Launcher::BattleNet, "Talvrin", false, true, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const LauncherView v = gameOf(c.kind, c.modName);
        EXPECT_EQ(launcherButtonsOffLine(v, c.above, false, c.inTemporaryFolder, c.optionWanted), c.line);
    }
}

// A Steam root that SteamPath names and that also holds the game's library
// is read once, each account's settings file once.
// A data root named by its short 8.3 spelling (a pasted path, a command
// line) lies in the same Steam library as under its long one.
TEST(LauncherView, AShortSpellingOfASteamLibraryIsStillSteam) {
    test::TempDir dir;
    const std::string root = dir / "SteamLibrary\\steamapps\\common\\Diablo II Resurrected\\mods\\Talvrin\\Talvrin.mpq\\data";
    test::makeDirs(root);
    wchar_t buf[1024] = {};
    const DWORD n = GetShortPathNameW(os::widen(root).c_str(), buf, 1024);
    ASSERT_TRUE(n > 0 && n < 1024);
    const std::string shortRoot = os::narrow(std::wstring_view(buf, n));
    ASSERT_EQ(shortRoot.find("\\steamapps\\"), std::string::npos) << shortRoot;
    const LauncherView view = gameOfDataRoot(shortRoot);
    EXPECT_TRUE(view.inGame);
    EXPECT_EQ(view.kind, Launcher::Steam);
    EXPECT_EQ(view.modName, "Talvrin");
}

// The Steam roots as the window finds them, outside Wine.
SessionSystem steamOfThisSystem() {
    return {.steamRoots = [] { return steamRoots(WineHost{}); }};
}

// A Steam root holding steam.exe and the game, with this mod's data root.
struct SteamInstall {
    SteamInstall() {
        test::writeFile(steam + "\\steam.exe", "stand-in");
        test::writeFile(game + "\\D2R.exe", "stand-in");
        test::makeDirs(root);
    }
    test::TempDir dir;
    const std::string steam = dir / "Steam";
    const std::string game = steam + "\\steamapps\\common\\Diablo II Resurrected";
    const std::string root = game + "\\mods\\Talvrin\\Talvrin.mpq\\data";
};

TEST(LauncherView, EachSteamAccountIsReadOnce) {
    const SteamInstall install;
    const std::string& steam = install.steam;
    for (const char* id : {"1001", "1002", "1003"}) {
        test::writeFile(steam + "\\userdata\\" + id + "\\config\\localconfig.vdf",
                        "\"UserLocalConfigStore\"\n{\n\t\"Software\"\n\t{\n\t}\n}\n");
    }
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Valve\\Steam", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::wstring value = os::widen(steam);
    RegSetValueExW(key, L"SteamPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);

    os::fault::reset();
    const LauncherView v = readLauncherView(install.root, steamOfThisSystem());
    const uint64_t opened = os::fault::calls(os::Op::OpenRead);
    os::fault::reset();
    RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software\\Valve\\Steam", L"SteamPath");
    EXPECT_TRUE(v.inGame);
    EXPECT_EQ(v.kind, Launcher::Steam);
    EXPECT_EQ(v.steamRoot, steam);
    EXPECT_EQ(v.settingsFile, steam + "\\userdata\\1001\\config\\localconfig.vdf");
    EXPECT_EQ(opened, 3u);
}

// On a shared PC the account that counts is the one Steam marks as the last
// to sign in, even when another played the game with -mod already set; the
// status names it.
TEST(LauncherView, TheAccountSteamSignedInLastIsTheOneThatCounts) {
    const SteamInstall install;
    const std::string& steam = install.steam;
    const auto account = [&](const char* id, const std::string& apps) {
        test::writeFile(steam + "\\userdata\\" + id + "\\config\\localconfig.vdf", test::steamLocalConfig(apps));
    };
    account("1001", test::steamAppBlock("2536520", "-mod Talvrin"));
    account("1002", "");
    // 76561197960265728 + 1002
    test::writeFile(steam + "\\config\\loginusers.vdf",
                    "\"users\"\n{\n\t\"76561197960266730\"\n\t{\n\t\t\"AccountName\"\t\t\"sibling\"\n"
                    "\t\t\"MostRecent\"\t\t\"1\"\n\t}\n}\n");
    const LauncherView v = readLauncherView(install.root, steamOfThisSystem());
    EXPECT_EQ(v.kind, Launcher::Steam);
    EXPECT_EQ(v.settingsFile, steam + "\\userdata\\1002\\config\\localconfig.vdf");
    EXPECT_EQ(v.steamAccount, "sibling");
    EXPECT_EQ(v.option.State, ModOptionState::None);
    EXPECT_EQ(launchOptionLine(v),
              "Steam 실행 옵션에 -mod Talvrin 옵션이 없어 게임이 이 모드를 읽지 않습니다. [실행 옵션 넣기]로 넣을 수 있습니다. "
              "Steam 계정 sibling의 설정입니다.");
}

// Battle.net's settings reached through a link (its folder or the file): the
// change refuses the link, so the view does not offer it either, and the
// line says the file is there but cannot be read, and why.
TEST(LauncherView, SettingsThroughALinkAreNotOfferedAndSaySo) {
    test::TempDir dir;
    const std::string game = dir / "Battle\\Diablo II Resurrected";
    test::writeFile(game + "\\D2R.exe", "stand-in");
    const std::string root = game + "\\mods\\Talvrin\\Talvrin.mpq\\data";
    test::makeDirs(root);
    const std::string real = dir / "real\\Battle.net";
    test::writeFile(real + "\\Battle.net.config", "{\n  \"Games\": {\"osi\": {\"AdditionalLaunchArguments\": \"-ns\"}}\n}\n");
    struct Case {
        const char* name;
        std::function<bool(const std::string& appData)> lay;
    } cases[] = {
        {"the folder is a link", [&](const std::string& a) { return test::makeDirLink(real, a + "\\Battle.net"); }},
        {"the file is a link",
         [&](const std::string& a) {
             test::makeDirs(a + "\\Battle.net");
             return test::makeFileLink(real + "\\Battle.net.config", a + "\\Battle.net\\Battle.net.config");
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string appData = dir / ("appdata" + std::to_string(++n));
        test::makeDirs(appData);
        if (!c.lay(appData)) GTEST_SKIP() << "this system does not let the test create links";
        const LauncherView v = readLauncherView(root, SessionSystem{.appData = appData});
        EXPECT_EQ(v.kind, Launcher::BattleNet);
        EXPECT_FALSE(v.settingsRead);
        EXPECT_FALSE(v.settingsFound);
        EXPECT_NE(v.settingsRefusal.find("reparse point is not allowed"), std::string::npos) << v.settingsRefusal;
        TargetModel m;
        m.read = true;
        m.folder = root;
        m.dataRoot = root;
        m.folderExists = m.namedExists = true;
        m.inGame = m.gameLoads = true;
        m.holdsMod = true;
        m.launcher = v;
        const std::string line = targetStatusLine(m, true);
        EXPECT_NE(line.find("Battle.net 설정 파일을 읽을 수 없어 [실행 옵션 넣기]를 쓸 수 없습니다."), std::string::npos) << line;
        EXPECT_NE(line.find("reparse point is not allowed"), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace qm::shell
