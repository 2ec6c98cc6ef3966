// The command line Play starts: for Battle.net's game D2R.exe with the
// arguments Battle.net itself would give it and -mod <name>, once; for
// Steam's, steam.exe asked to start the game, which adds its own options.
#include <gtest/gtest.h>

#include <string>

#include "app/launcher_view.h"

namespace qm::shell {
namespace {

constexpr const char* kGame = "C:\\Program Files (x86)\\Diablo II Resurrected\\D2R.exe";

LauncherView battleNetGame(const char* arguments) {
    LauncherView v;
    v.inGame = true;
    v.kind = Launcher::BattleNet;
    v.modName = "Talvrin";
    v.settingsFound = v.settingsRead = true;
    v.arguments = arguments;
    return v;
}

TEST(PlayCommandLine, BattleNetsOwnArgumentsComeWithTheMod) {
    const std::string game = "\"" + std::string(kGame) + "\"";
    struct Case {
        const char* arguments;  // AdditionalLaunchArguments as Battle.net keeps them
        std::string line;
    } cases[] = {
        {"", game + " -mod Talvrin"},
        {"-ns", game + " -ns -mod Talvrin"},
        // Already there: once, where the player put it.
        {"-ns -mod Talvrin", game + " -ns -mod Talvrin"},
        {"-mod talvrin -ns", game + " -mod Talvrin -ns"},
        // Another mod named: Play is this mod's, so its name takes that
        // one's place; two -mod would leave the game to choose.
        {"-mod Other -ns", game + " -mod Talvrin -ns"},
        // A lone -mod at the end takes the name.
        {"-ns -mod", game + " -ns -mod Talvrin"},
        // The game receives each argument as Battle.net's text splits it.
        {"-ns  \"-dir\" \"C:\\Saves Here\\\\\"", game + " -ns -dir \"C:\\Saves Here\\\\\" -mod Talvrin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(playCommandLine(battleNetGame(c.arguments), kGame), c.line);
    }
}

// Settings that cannot be changed are still what Battle.net starts the game with.
TEST(PlayCommandLine, ArgumentsReadFromSettingsThatCannotBeChangedStillCount) {
    LauncherView v = battleNetGame("-ns");
    v.settingsRead = false;
    EXPECT_EQ(playCommandLine(v, kGame), "\"" + std::string(kGame) + "\" -ns -mod Talvrin");
}

// Steam puts its own launch options on the game's command line when it
// starts it: given here too, the game would have them twice.
TEST(PlayCommandLine, SteamAddsItsOwnLaunchOptions) {
    LauncherView v = battleNetGame("-ns -lowdetail");
    v.kind = Launcher::Steam;
    EXPECT_EQ(playCommandLine(v, "C:\\Program Files (x86)\\Steam\\steam.exe"),
              "\"C:\\Program Files (x86)\\Steam\\steam.exe\" -applaunch 2536520 -mod Talvrin");
}

}  // namespace
}  // namespace qm::shell
