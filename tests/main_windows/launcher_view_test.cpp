// The game and launcher of a named target, the status line about its launch
// option, the command that starts it, and which paths under Wine belong to
// this prefix.
#include <gtest/gtest.h>

#include "main_windows/launcher_flow.h"
#include "main_windows/launcher_view.h"

namespace qm::shell {
namespace {

// Checks how a mod's data folder leads to its game and launcher, what the status line says about
// the launch option, and which command line starts the game. gameOfDataRoot derives a LauncherView
// from a path alone; the other tests fill a view by hand and hand it to launchOptionLine or
// playCommandLine, whose text follows from its fields.
TEST(LauncherView, TheGameOfADataRootAndItsLauncher) {
    struct Case {
        const char* dataRoot;
        bool inGame;
        const char* gameFolder;
        const char* modName;
        LauncherKind kind;
    } cases[] = {
        {"C:\\Program Files (x86)\\Diablo II Resurrected\\mods\\Talvrin\\Talvrin.mpq\\data", true,
         "C:\\Program Files (x86)\\Diablo II Resurrected", "Talvrin", LauncherKind::BattleNet},
        {"D:\\SteamLibrary\\steamapps\\common\\Diablo II Resurrected\\MODS\\Mine\\other.mpq\\data", true,
         "D:\\SteamLibrary\\steamapps\\common\\Diablo II Resurrected", "Mine", LauncherKind::Steam},
        {"C:\\Games\\mymods\\Talvrin\\Talvrin.mpq\\data", false, "", "", LauncherKind::BattleNet},
        {"C:\\Talvrin.mpq\\data", false, "", "", LauncherKind::BattleNet},
        {"mods\\Talvrin\\Talvrin.mpq\\data", false, "", "Talvrin", LauncherKind::BattleNet},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataRoot);
        const LauncherView v = gameOfDataRoot(c.dataRoot);
        EXPECT_EQ(v.inGame, c.inGame);
        // Outside a game the remaining fields are not compared, so what the table gives for them
        // in those rows is no promise.
        if (!c.inGame) continue;
        EXPECT_EQ(v.gameFolder, c.gameFolder);
        EXPECT_EQ(v.modName, c.modName);
        EXPECT_EQ(v.kind, c.kind);
    }
}

// One view is changed step by step, so each expected line depends on the fields set before it. The
// launcher kind is left at its default for the first line, which names Battle.net.
TEST(LauncherView, TheStatusLineSaysWhatTheGameLoads) {
    LauncherView v;
    v.inGame = true;
    v.modName = "Talvrin";
    v.option = {ModOptionState::Present, ""};
    EXPECT_EQ(launchOptionLine(v), "Battle.net 실행 옵션에 -mod Talvrin 옵션이 있습니다.");
    v.kind = LauncherKind::Steam;
    v.option = {ModOptionState::None, ""};
    EXPECT_EQ(launchOptionLine(v), "Steam 실행 옵션에 -mod Talvrin 옵션이 없어 게임이 이 모드를 읽지 않습니다.");
    // With the same missing option, settingsRead alone adds the sentence offering the button.
    v.settingsRead = true;
    EXPECT_EQ(launchOptionLine(v),
              "Steam 실행 옵션에 -mod Talvrin 옵션이 없어 게임이 이 모드를 읽지 않습니다. [실행 옵션 넣기]로 넣을 수 있습니다.");
    v.option = {ModOptionState::Other, "D2RMM"};
    EXPECT_EQ(launchOptionLine(v),
              "Steam 실행 옵션의 -mod D2RMM 옵션 때문에 게임이 다른 모드를 읽습니다. [실행 옵션 넣기]로 바꿀 수 있습니다.");
    v.inGame = false;
    EXPECT_EQ(launchOptionLine(v), "");
}

// Quotes go only round an argument that needs them: the first path has no space and stays bare
// while My Mod is quoted, and in the Steam command it is the other way round.
TEST(LauncherView, TheGameIsStartedWithTheModWithoutAShell) {
    LauncherView v;
    v.modName = "My Mod";
    EXPECT_EQ(playCommandLine(v, "C:\\Games\\D2R\\D2R.exe"), L"C:\\Games\\D2R\\D2R.exe -mod \"My Mod\"");
    v.kind = LauncherKind::Steam;
    v.modName = "Talvrin";
    EXPECT_EQ(playCommandLine(v, "C:\\Program Files (x86)\\Steam\\steam.exe"),
              L"\"C:\\Program Files (x86)\\Steam\\steam.exe\" -applaunch 2536520 -mod Talvrin");
    // Wine's C: drive is this prefix; Z: is Linux, other letters other places.
    EXPECT_TRUE(insideThisPrefix("C:\\Program Files (x86)\\Diablo II Resurrected"));
    EXPECT_TRUE(insideThisPrefix("c:\\users\\steamuser\\AppData\\Roaming\\Battle.net\\Battle.net.config"));
    EXPECT_FALSE(insideThisPrefix("Z:\\home\\deck\\.local\\share\\Steam\\steamapps\\common\\Diablo II Resurrected"));
    EXPECT_FALSE(insideThisPrefix("D:\\Games"));
    // A bare drive without a separator does not count as a path in the prefix.
    EXPECT_FALSE(insideThisPrefix("C:"));
}

}  // namespace
}  // namespace qm::shell
