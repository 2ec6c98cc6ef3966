// Each launcher described once: its name and process, and the reader and
// editor of its own settings file, looked up by the launcher.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/game/launcher.h"

namespace qm {
namespace {

// Looks up each launcher by its enum value and checks that the description found carries that same
// value, which catches entries that were swapped. The names and flags are then pinned one launcher
// at a time, since the two differ in every one of them.
TEST(Launcher, EachIsDescribedUnderItsOwnKind) {
    for (Launcher l : {Launcher::BattleNet, Launcher::Steam}) {
        const LauncherDescription& d = launcherOf(l);
        EXPECT_EQ(d.Kind, l);
        // Both launchers share one size limit, so a caller can use the description's limit for
        // either settings file.
        EXPECT_EQ(d.SettingsLimit, kLauncherSettingsLimit);
    }
    const LauncherDescription& battleNet = launcherOf(Launcher::BattleNet);
    EXPECT_EQ(battleNet.Name, "Battle.net");
    EXPECT_EQ(battleNet.ProcessName, "Battle.net.exe");
    EXPECT_FALSE(battleNet.StartsTheGame);
    EXPECT_FALSE(battleNet.ExpandsPercent);
    const LauncherDescription& steam = launcherOf(Launcher::Steam);
    EXPECT_EQ(steam.Name, "Steam");
    EXPECT_EQ(steam.ProcessName, "steam.exe");
    EXPECT_TRUE(steam.StartsTheGame);
    EXPECT_TRUE(steam.ExpandsPercent);
}

// Each launcher's reader reads its own format and no other's, and its
// editor changes the one value there.
TEST(Launcher, EachReadsAndChangesItsOwnSettings) {
    const std::string battleNetText = R"({"Games": {"osi": {"AdditionalLaunchArguments": "-ns"}}})";
    const std::string steamText =
        "\"UserLocalConfigStore\"\n{\n\t\"Software\"\n\t{\n\t\t\"Valve\"\n\t\t{\n\t\t\t\"Steam\"\n\t\t\t{\n\t\t\t\t\"apps\"\n"
        "\t\t\t\t{\n\t\t\t\t\t\"2536520\"\n\t\t\t\t\t{\n\t\t\t\t\t\t\"LaunchOptions\"\t\t\"-ns\"\n\t\t\t\t\t}\n\t\t\t\t}\n"
        "\t\t\t}\n\t\t}\n\t}\n}\n";
    const LauncherDescription& battleNet = launcherOf(Launcher::BattleNet);
    const LauncherDescription& steam = launcherOf(Launcher::Steam);

    EXPECT_EQ(battleNet.ArgumentsIn(battleNetText), std::optional<std::string>("-ns"));
    // Text in the other launcher's format reads as no arguments, not as an error.
    EXPECT_EQ(battleNet.ArgumentsIn(steamText), std::nullopt);
    EXPECT_EQ(steam.ArgumentsIn(steamText), std::optional<std::string>("-ns"));
    EXPECT_EQ(steam.ArgumentsIn(battleNetText), std::nullopt);

    // The editor is given the whole new value, not an addition: "-ns" is repeated here because it
    // would otherwise be lost.
    auto battleNetEdited = battleNet.SettingsWith(battleNetText, "-ns -mod Talvrin");
    ASSERT_FALSE(battleNetEdited.error()) << battleNetEdited.error().message();
    EXPECT_EQ(battleNetEdited.value(), R"({"Games": {"osi": {"AdditionalLaunchArguments": "-ns -mod Talvrin"}}})");
    auto steamEdited = steam.SettingsWith(steamText, "-ns -mod Talvrin");
    ASSERT_FALSE(steamEdited.error()) << steamEdited.error().message();
    std::string expected = steamText;
    // The search includes both quotes, which makes the replaced span five characters. Building the
    // expected text from the input means that tabs, line ends and the enclosing blocks must come
    // back byte for byte.
    expected.replace(expected.find("\"-ns\""), 5, "\"-ns -mod Talvrin\"");
    EXPECT_EQ(steamEdited.value(), expected);
    // Reading cannot tell a foreign format from missing arguments, but editing must: it returns an
    // error here instead of adding a member or block to a file it does not understand.
    EXPECT_TRUE(battleNet.SettingsWith(steamText, "-mod Talvrin").error());
    EXPECT_TRUE(steam.SettingsWith(battleNetText, "-mod Talvrin").error());
}

}  // namespace
}  // namespace qm
