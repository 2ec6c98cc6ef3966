// The game's launch options in a Steam account's localconfig.vdf: read, and
// changed in the file's own text so that only that value (or the one block or
// key that holds it) differs.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/game/game_arguments.h"
#include "core/game/launcher_settings_limit.h"
#include "core/game/steam_settings.h"

namespace qm {
namespace {

TEST(SteamSettings, ReadAndChangedInTheFilesOwnText) {
    const std::string head = "\"UserLocalConfigStore\"\n{\n\t\"Software\"\n\t{\n\t\t\"Valve\"\n\t\t{\n\t\t\t\"Steam\"\n\t\t\t{\n";
    const std::string tail = "\t\t\t}\n\t\t}\n\t}\n}\n";
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> options;
        bool hasGame;
        std::string edited;  // with the options set to "-mod Talvrin"; empty: refused
    } cases[] = {
        {"other games around it, Apps in capitals",
         head + "\t\t\t\t\"Apps\"\n\t\t\t\t{\n\t\t\t\t\t\"570\"\n\t\t\t\t\t{\n\t\t\t\t\t\t\"LaunchOptions\"\t\t\"-novid\"\n\t\t\t\t\t}\n"
                "\t\t\t\t\t\"2536520\"\n\t\t\t\t\t{\n\t\t\t\t\t\t\"LastPlayed\"\t\t\"1\"\n\t\t\t\t\t\t\"LaunchOptions\"\t\t\"-ns\"\n"
                "\t\t\t\t\t}\n\t\t\t\t}\n" + tail,
         "-ns", true,
         head + "\t\t\t\t\"Apps\"\n\t\t\t\t{\n\t\t\t\t\t\"570\"\n\t\t\t\t\t{\n\t\t\t\t\t\t\"LaunchOptions\"\t\t\"-novid\"\n\t\t\t\t\t}\n"
                "\t\t\t\t\t\"2536520\"\n\t\t\t\t\t{\n\t\t\t\t\t\t\"LastPlayed\"\t\t\"1\"\n\t\t\t\t\t\t\"LaunchOptions\"\t\t\"-ns -mod Talvrin\"\n"
                "\t\t\t\t\t}\n\t\t\t\t}\n" + tail},
        {"escaped quotes",
         head + "\t\t\t\t\"apps\"\n\t\t\t\t{\n\t\t\t\t\t\"2536520\"\n\t\t\t\t\t{\n\t\t\t\t\t\t\"LaunchOptions\"\t\t\"-x \\\"a b\\\" -mod Old\"\n"
                "\t\t\t\t\t}\n\t\t\t\t}\n" + tail,
         "-x \"a b\" -mod Old", true,
         head + "\t\t\t\t\"apps\"\n\t\t\t\t{\n\t\t\t\t\t\"2536520\"\n\t\t\t\t\t{\n\t\t\t\t\t\t\"LaunchOptions\"\t\t\"-x \\\"a b\\\" -mod Talvrin\"\n"
                "\t\t\t\t\t}\n\t\t\t\t}\n" + tail},
        {"no LaunchOptions",
         head + "\t\t\t\t\"apps\"\n\t\t\t\t{\n\t\t\t\t\t\"2536520\"\n\t\t\t\t\t{\n\t\t\t\t\t\t\"LastPlayed\"\t\t\"1\"\n\t\t\t\t\t}\n\t\t\t\t}\n" + tail,
         std::nullopt, true,
         head + "\t\t\t\t\"apps\"\n\t\t\t\t{\n\t\t\t\t\t\"2536520\"\n\t\t\t\t\t{\n\t\t\t\t\t\t\"LaunchOptions\"\t\t\"-mod Talvrin\"\n\t\t\t\t\t\t\"LastPlayed\"\t\t\"1\"\n\t\t\t\t\t}\n\t\t\t\t}\n" + tail},
        {"no block for the game",
         head + "\t\t\t\t\"apps\"\n\t\t\t\t{\n\t\t\t\t}\n" + tail, std::nullopt, false,
         head + "\t\t\t\t\"apps\"\n\t\t\t\t{\n\t\t\t\t\t\"2536520\"\n\t\t\t\t\t{\n\t\t\t\t\t\t\"LaunchOptions\"\t\t\"-mod Talvrin\"\n\t\t\t\t\t}\n\t\t\t\t}\n" + tail},
        {"the game twice", head + "\t\t\t\t\"apps\"\n\t\t\t\t{\n\t\t\t\t\t\"2536520\" { }\n\t\t\t\t\t\"2536520\" { }\n\t\t\t\t}\n" + tail,
         std::nullopt, false, ""},
        {"no Steam settings at all", "\"Other\"\n{\n}\n", std::nullopt, false, ""},
        {"a broken file", head + "\t\t\t\t\"apps\"\n\t\t\t\t{\n", std::nullopt, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(steamLaunchOptions(c.text), c.options);
        EXPECT_EQ(steamHasGame(c.text), c.hasGame);
        const std::string next = argumentsWithMod(c.options.value_or(""), "Talvrin");
        auto edited = steamConfigWith(c.text, next);
        if (c.edited.empty()) {
            EXPECT_TRUE(edited.error());
            continue;
        }
        ASSERT_FALSE(edited.error()) << edited.error().message();
        EXPECT_EQ(edited.value(), c.edited);
        EXPECT_EQ(steamLaunchOptions(edited.value()), next);
    }
}

// One bare word as long as the largest file read, read and edited as in a
// short file: the whole file (a key without a value), the game's own options,
// or another game's options that the edit keeps.
// The account Steam marks as the last to sign in, by its folder under
// userdata: on a shared PC it is the one that plays, not the first by name.
TEST(SteamSettings, TheMostRecentLoginIsTheAccountThatCounts) {
    const std::string two = "\"users\"\n{\n"
                            "\t\"76561198000000001\"\n\t{\n\t\t\"AccountName\"\t\t\"first\"\n\t\t\"MostRecent\"\t\t\"0\"\n\t}\n"
                            "\t\"76561198000000002\"\n\t{\n\t\t\"AccountName\"\t\t\"second\"\n\t\t\"PersonaName\"\t\t\"플레이어\"\n"
                            "\t\t\"mostrecent\"\t\t\"1\"\n\t}\n}\n";
    const std::optional<SteamLogin> login = mostRecentSteamLogin(two);
    ASSERT_TRUE(login);
    EXPECT_EQ(login->AccountId, "39734274");  // 76561198000000002 - 76561197960265728
    EXPECT_EQ(login->Name, "플레이어");
    for (const char* text : {"", "\"users\"\n{\n}\n", "not steam text {",
                             "\"users\"\n{\n\t\"12\"\n\t{\n\t\t\"MostRecent\"\t\"1\"\n\t}\n}\n",
                             "\"users\"\n{\n\t\"7656119800000000x\"\n\t{\n\t\t\"MostRecent\"\t\"1\"\n\t}\n}\n"}) {
        EXPECT_FALSE(mostRecentSteamLogin(text)) << text;
    }
}

TEST(SteamSettings, ABareWordAsLongAsTheLargestFile) {
    const std::string word(kLauncherSettingsLimit, 'x');
    EXPECT_EQ(steamLaunchOptions(word), std::nullopt);
    EXPECT_FALSE(steamHasGame(word));
    EXPECT_TRUE(steamConfigWith(word, "-mod Talvrin").error());

    const std::string head = "\"UserLocalConfigStore\"\n{\n\t\"Software\"\n\t{\n\t\t\"Valve\"\n\t\t{\n\t\t\t\"Steam\"\n\t\t\t{\n"
                             "\t\t\t\tapps\n\t\t\t\t{\n";
    const std::string tail = "\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n}\n";
    const std::string open = "\t\t\t\t\t2536520\n\t\t\t\t\t{\n\t\t\t\t\t\tLaunchOptions\t\t";
    const std::string close = "\n\t\t\t\t\t}\n";
    const std::string options(kLauncherSettingsLimit - head.size() - open.size() - close.size() - tail.size(), 'y');
    const std::string own = head + open + options + close + tail;
    ASSERT_EQ(own.size(), kLauncherSettingsLimit);
    EXPECT_EQ(steamLaunchOptions(own), options);
    EXPECT_TRUE(steamHasGame(own));
    auto edited = steamConfigWith(own, "-mod Talvrin");
    ASSERT_FALSE(edited.error()) << edited.error().message();
    EXPECT_EQ(edited.value(), head + open + "\"-mod Talvrin\"" + close + tail);
    // Kept with the mod added, the file would be too large to be read again: refused.
    EXPECT_TRUE(steamConfigWith(own, options + " -mod Talvrin").error());

    // Another game's options end at the brace of its block.
    const std::string other = "\t\t\t\t\t\"570\"\n\t\t\t\t\t{\n\t\t\t\t\t\t\"LaunchOptions\"\t\t";
    const std::string game = "}\n\t\t\t\t\t\"2536520\"\n\t\t\t\t\t{\n\t\t\t\t\t\t\"LaunchOptions\"\t\t\"-ns\"\n\t\t\t\t\t}\n";
    const std::string kept(kLauncherSettingsLimit - 64 - head.size() - other.size() - game.size() - tail.size(), 'z');
    const std::string others = head + other + kept + game + tail;
    EXPECT_EQ(steamLaunchOptions(others), "-ns");
    EXPECT_TRUE(steamHasGame(others));
    auto added = steamConfigWith(others, "-ns -mod Talvrin");
    ASSERT_FALSE(added.error()) << added.error().message();
    std::string expected = others;
    expected.replace(expected.rfind("\"-ns\""), 5, "\"-ns -mod Talvrin\"");
    EXPECT_EQ(added.value(), expected);
    // One more byte and the file is not read at all.
    EXPECT_EQ(steamLaunchOptions(own + "\n"), std::nullopt);
}
}  // namespace
}  // namespace qm
