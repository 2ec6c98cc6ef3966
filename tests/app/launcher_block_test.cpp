// Which launcher starts the game, as Play, the launch option and the line
// beside them all answer it: under Wine only a game and launcher settings on
// this prefix's C: drive are this prefix's launcher's. A press that comes
// while the buttons are off is refused for the reason the line gives.
#include <gtest/gtest.h>

#include <string>

#include "app/launcher_view.h"

namespace qm::shell {
namespace {

constexpr const char* kBlockPrefixGame = "C:\\Program Files (x86)\\Diablo II Resurrected";
constexpr const char* kBlockLinuxGame = "Z:\\home\\deck\\.local\\share\\Steam\\steamapps\\common\\Diablo II Resurrected";
constexpr const char* kBlockPrefixSettings = "C:\\users\\steamuser\\AppData\\Roaming\\Battle.net\\Battle.net.config";
constexpr const char* kBlockLinuxSettings = "Z:\\home\\deck\\.local\\share\\Steam\\userdata\\1001\\config\\localconfig.vdf";

LauncherView blockGameAt(Launcher kind, const char* modName, const char* gameFolder, const char* settingsFile) {
    LauncherView v;
    v.inGame = true;
    v.kind = kind;
    v.modName = modName;
    v.gameFolder = gameFolder;
    v.settingsFile = settingsFile;
    v.settingsFound = v.settingsRead = true;
    return v;
}

TEST(LauncherBlock, UnderWineALauncherOutsideThisPrefixIsRefusedByBothActions) {
    struct Case {
        const char* name;
        LauncherView view;
        bool above, underWine;
        LauncherBlock block;
        const char* playStart;    // the Play box's first words; empty: allowed
        const char* optionStart;  // the launch option box's
    } cases[] = {
        {"this prefix's game and settings", blockGameAt(Launcher::BattleNet, "Talvrin", kBlockPrefixGame, kBlockPrefixSettings),
         false, true, LauncherBlock::None, "", ""},
        {"a game on D: of a PC",
         blockGameAt(Launcher::BattleNet, "Talvrin", "D:\\Games\\Diablo II Resurrected", kBlockPrefixSettings), false, false,
         LauncherBlock::None, "", ""},
        {"a Battle.net game in another prefix",
         blockGameAt(Launcher::BattleNet, "Talvrin",
                     "Z:\\home\\deck\\Games\\battlenet\\drive_c\\Program Files (x86)\\Diablo II Resurrected",
                     kBlockPrefixSettings),
         false, true, LauncherBlock::OutsideThisPrefix, "이 게임은 Linux의 Steam 라이브러리나 다른 Wine 접두사(prefix)에 있어",
         "이 게임은 이 Wine 접두사(prefix)의 C: 드라이브 밖에 있어 이 접두사의 Battle.net 설정을 바꿔도"},
        {"a game in a Linux Steam library", blockGameAt(Launcher::Steam, "Talvrin", kBlockLinuxGame, kBlockLinuxSettings), false,
         true, LauncherBlock::OutsideThisPrefix, "이 게임은 Linux의 Steam 라이브러리나 다른 Wine 접두사(prefix)에 있어",
         "이 게임은 이 Wine 접두사(prefix)의 C: 드라이브 밖에 있어 이 접두사의 Steam 설정을 바꿔도"},
        {"this prefix's Steam game, the settings read from Linux's Steam",
         blockGameAt(Launcher::Steam, "Talvrin", "C:\\Program Files (x86)\\Steam\\steamapps\\common\\Diablo II Resurrected",
                     kBlockLinuxSettings),
         false, true, LauncherBlock::OutsideThisPrefix, "이 게임의 Steam 설정 파일은 이 Wine 접두사(prefix) 밖에 있어",
         "이 Steam 설정 파일은 이 Wine 접두사(prefix) 밖에 있어 Steam이(가) 실행 중인지 알 수 없으므로 바꾸지 않습니다."},
        // An administrator's rights come first; the prefix before a name Steam would expand.
        {"above the player and outside", blockGameAt(Launcher::BattleNet, "Talvrin", "D:\\Games", kBlockPrefixSettings), true,
         true, LauncherBlock::AboveThePlayer, "관리자 권한으로 실행 중인 설치기에서 시작하면",
         "관리자 권한으로 실행 중인 설치기는"},
        {"a name with % outside", blockGameAt(Launcher::Steam, "Tal%vrin", kBlockLinuxGame, kBlockLinuxSettings), false, true,
         LauncherBlock::OutsideThisPrefix, "이 게임은 Linux의 Steam 라이브러리나",
         "이 게임은 이 Wine 접두사(prefix)의 C: 드라이브 밖에"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(launcherBlock(c.view, c.above, c.underWine), c.block);
        const std::string play = launcherActionRefusal(c.view, LauncherAction::Play, c.above, c.underWine);
        const std::string option = launcherActionRefusal(c.view, LauncherAction::SetOption, c.above, c.underWine);
        const std::string line = launcherButtonsOffLine(c.view, c.above, c.underWine, false, true);
        if (*c.playStart == '\0') {
            EXPECT_EQ(play, "");
            EXPECT_EQ(option, "");
            EXPECT_EQ(line, "");
            continue;
        }
        EXPECT_EQ(play.rfind(c.playStart, 0), 0u) << play;
        EXPECT_EQ(option.rfind(c.optionStart, 0), 0u) << option;
        // The line names both buttons: neither acts.
        EXPECT_NE(line.find("[게임 실행]과 [실행 옵션 넣기]를 쓸 수 없습니다."), std::string::npos) << line;
    }
}

// Outside Wine every drive is the one system's, and its launcher's.
TEST(LauncherBlock, OutsideWineNoDriveIsAnotherPrefix) {
    const LauncherView v = blockGameAt(Launcher::Steam, "Talvrin", "E:\\SteamLibrary\\steamapps\\common\\Diablo II Resurrected",
                                       "D:\\Steam\\userdata\\1001\\config\\localconfig.vdf");
    EXPECT_FALSE(launcherOutsideThisPrefix(v, false));
    EXPECT_TRUE(launcherOutsideThisPrefix(v, true));
}

}  // namespace
}  // namespace qm::shell
