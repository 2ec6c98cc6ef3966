// The game's extra arguments in the launchers' settings: split as the game
// splits them, judged for -mod, and changed in the file's own text so that
// only that value (or the one member that holds it) differs.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/game/battle_net_settings.h"
#include "core/game/game_arguments.h"
#include "core/game/steam_settings.h"

namespace qm {
namespace {

TEST(GameArguments, SplitAsTheGameSplitsAndJudgedForTheMod) {
    struct Case {
        const char* arguments;
        ModOptionState state;
        const char* other;
        const char* withMod;     // argumentsWithMod(arguments, "Talvrin")
        const char* withoutMod;  // argumentsWithoutMod(arguments, "Talvrin")
    } cases[] = {
        {"", ModOptionState::None, "", "-mod Talvrin", ""},
        {"   ", ModOptionState::None, "", "-mod Talvrin", "   "},
        {"-ns -txt", ModOptionState::None, "", "-ns -txt -mod Talvrin", "-ns -txt"},
        {"-mod Talvrin", ModOptionState::Present, "", "-mod Talvrin", ""},
        {"-MOD tALVRIN -txt", ModOptionState::Present, "", "-MOD Talvrin -txt", "-txt"},
        {"-ns  -mod Talvrin  -txt", ModOptionState::Present, "", "-ns  -mod Talvrin  -txt", "-ns  -txt"},
        {"-mod Other -txt", ModOptionState::Other, "Other", "-mod Talvrin -txt", "-mod Other -txt"},
        {"-mod \"My Mod\" -x", ModOptionState::Other, "My Mod", "-mod Talvrin -x", "-mod \"My Mod\" -x"},
        {"-path \"C:\\Games\\a b\\\\\" -mod \"Talvrin\"", ModOptionState::Present, "",
         "-path \"C:\\Games\\a b\\\\\" -mod Talvrin", "-path \"C:\\Games\\a b\\\\\""},
        {"-x \\\"-mod\\\" Talvrin", ModOptionState::None, "", "-x \\\"-mod\\\" Talvrin -mod Talvrin",
         "-x \\\"-mod\\\" Talvrin"},
        {"-ns -mod", ModOptionState::None, "", "-ns -mod Talvrin", "-ns -mod"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const ModOption found = modOptionIn(c.arguments, "Talvrin");
        EXPECT_EQ(found.State, c.state);
        EXPECT_EQ(found.OtherName, c.other);
        EXPECT_EQ(argumentsWithMod(c.arguments, "Talvrin"), c.withMod);
        EXPECT_EQ(modOptionIn(argumentsWithMod(c.arguments, "Talvrin"), "Talvrin").State, ModOptionState::Present);
        EXPECT_EQ(argumentsWithoutMod(c.arguments, "Talvrin"), c.withoutMod);
        EXPECT_NE(modOptionIn(argumentsWithoutMod(c.arguments, "Talvrin"), "Talvrin").State, ModOptionState::Present);
    }
    // A name with a blank goes in quoted, as the game must read it.
    EXPECT_EQ(argumentsWithMod("-ns", "My Mod"), "-ns -mod \"My Mod\"");
    EXPECT_EQ(modOptionIn("-ns -mod \"My Mod\"", "my mod").State, ModOptionState::Present);
}

TEST(BattleNetSettings, ReadAndChangedInTheFilesOwnText) {
    struct Case {
        const char* name;
        const char* text;
        std::optional<std::string> arguments;  // as read
        const char* edited;                    // with "-mod Talvrin"; empty: refused
    } cases[] = {
        {"the value there",
         "{\n  \"Client\": {\"x\": 1},\n  \"Games\": {\n    \"osi\": {\n      \"AdditionalLaunchArguments\": \"-ns\",\n"
         "      \"LastPlayed\": \"2026\"\n    }\n  }\n}\n",
         "-ns",
         "{\n  \"Client\": {\"x\": 1},\n  \"Games\": {\n    \"osi\": {\n      \"AdditionalLaunchArguments\": \"-ns -mod Talvrin\",\n"
         "      \"LastPlayed\": \"2026\"\n    }\n  }\n}\n"},
        {"empty arguments", R"({"Games": {"osi": {"AdditionalLaunchArguments": ""}}})", "",
         R"({"Games": {"osi": {"AdditionalLaunchArguments": "-mod Talvrin"}}})"},
        {"quoted arguments", R"({"Games": {"osi": {"AdditionalLaunchArguments": "-txt \"C:\\x y\"", "a": [1, {"b": "}"}]}}})",
         "-txt \"C:\\x y\"",
         R"({"Games": {"osi": {"AdditionalLaunchArguments": "-txt \"C:\\x y\" -mod Talvrin", "a": [1, {"b": "}"}]}}})"},
        {"no osi", "{\n\t\"Games\": {\n\t\t\"s2\": {\"k\": true}\n\t}\n}", std::nullopt,
         "{\n\t\"Games\": {\n\t\t\"osi\": {\"AdditionalLaunchArguments\": \"-mod Talvrin\"},\n\t\t\"s2\": {\"k\": true}\n\t}\n}"},
        {"no Games", "{\n  \"Client\": {}\n}", std::nullopt,
         "{\n  \"Games\": {\"osi\": {\"AdditionalLaunchArguments\": \"-mod Talvrin\"}},\n  \"Client\": {}\n}"},
        {"no value in osi", R"({"Games": {"osi": {}}})", std::nullopt,
         R"({"Games": {"osi": {"AdditionalLaunchArguments": "-mod Talvrin"}}})"},
        {"an empty object", "{}", std::nullopt, R"({"Games": {"osi": {"AdditionalLaunchArguments": "-mod Talvrin"}}})"},
        {"a byte-order mark and a comment", "\xEF\xBB\xBF// settings\n{\"Games\": {\"osi\": {\"AdditionalLaunchArguments\": \"-mod Other\"}}}",
         "-mod Other", "\xEF\xBB\xBF// settings\n{\"Games\": {\"osi\": {\"AdditionalLaunchArguments\": \"-mod Talvrin\"}}}"},
        {"osi of another type", R"({"Games": {"osi": "x"}})", std::nullopt, ""},
        {"a broken file", R"({"Games": {"osi": {"AdditionalLaunchArguments": "-ns")", std::nullopt, ""},
        {"not an object", "[1, 2]", std::nullopt, ""},
        {"an empty file", "", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(battleNetArguments(c.text), c.arguments);
        const std::string next = argumentsWithMod(c.arguments.value_or(""), "Talvrin");
        auto edited = battleNetConfigWith(c.text, next);
        if (*c.edited == '\0') {
            EXPECT_TRUE(edited.err);
            continue;
        }
        ASSERT_FALSE(edited.err) << edited.err.message();
        EXPECT_EQ(edited.value, c.edited);
        EXPECT_EQ(battleNetArguments(edited.value), next);
    }
    // A huge file is not read.
    std::string huge = R"({"Games": {"osi": {"AdditionalLaunchArguments": "-ns"}}, "pad": ")";
    huge += std::string(kLauncherSettingsLimit, 'x') + "\"}";
    EXPECT_EQ(battleNetArguments(huge), std::nullopt);
}

// One bare token as long as the largest file read: a number in the JSON,
// read and edited as in a short file, whether it is the whole file or a
// member the edit passes at both levels it walks.
TEST(BattleNetSettings, ABareTokenAsLongAsTheLargestFile) {
    for (char c : {'7', 'x'}) {
        SCOPED_TRACE(c);
        const std::string token(kLauncherSettingsLimit, c);
        EXPECT_EQ(battleNetArguments(token), std::nullopt);
        EXPECT_TRUE(battleNetConfigWith(token, "-mod Talvrin").err);
    }
    const std::string head = R"({"pad": )";
    const std::string middle = R"(, "Games": {"osi": {"pad": [)";
    const std::string tail = R"(], "AdditionalLaunchArguments": "-mod Quillmere"}}})";
    const size_t digits = kLauncherSettingsLimit - head.size() - middle.size() - tail.size();
    const std::string outer(digits / 2, '7'), inner(digits - digits / 2, '8');
    const std::string text = head + outer + middle + inner + tail;
    ASSERT_EQ(text.size(), kLauncherSettingsLimit);
    EXPECT_EQ(battleNetArguments(text), "-mod Quillmere");
    // A shorter value fits within the limit; the result is the same text with that value.
    auto edited = battleNetConfigWith(text, "-mod Talvrin");
    ASSERT_FALSE(edited.err) << edited.err.message();
    EXPECT_EQ(edited.value, head + outer + middle + inner + R"(], "AdditionalLaunchArguments": "-mod Talvrin"}}})");
    // A longer one would make a file too large to be read again: refused.
    EXPECT_TRUE(battleNetConfigWith(text, "-mod Quillmere -ns").err);
    // The same token as a word, which JSON does not allow: nothing read, the edit refused.
    const std::string word = head + std::string(outer.size(), 'x') + middle + inner + tail;
    EXPECT_EQ(battleNetArguments(word), std::nullopt);
    EXPECT_TRUE(battleNetConfigWith(word, "-mod Talvrin").err);
}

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
            EXPECT_TRUE(edited.err);
            continue;
        }
        ASSERT_FALSE(edited.err) << edited.err.message();
        EXPECT_EQ(edited.value, c.edited);
        EXPECT_EQ(steamLaunchOptions(edited.value), next);
    }
}

// One bare word as long as the largest file read, read and edited as in a
// short file: the whole file (a key without a value), the game's own options,
// or another game's options that the edit keeps.
TEST(SteamSettings, ABareWordAsLongAsTheLargestFile) {
    const std::string word(kLauncherSettingsLimit, 'x');
    EXPECT_EQ(steamLaunchOptions(word), std::nullopt);
    EXPECT_FALSE(steamHasGame(word));
    EXPECT_TRUE(steamConfigWith(word, "-mod Talvrin").err);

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
    ASSERT_FALSE(edited.err) << edited.err.message();
    EXPECT_EQ(edited.value, head + open + "\"-mod Talvrin\"" + close + tail);
    // Kept with the mod added, the file would be too large to be read again: refused.
    EXPECT_TRUE(steamConfigWith(own, options + " -mod Talvrin").err);

    // Another game's options end at the brace of its block.
    const std::string other = "\t\t\t\t\t\"570\"\n\t\t\t\t\t{\n\t\t\t\t\t\t\"LaunchOptions\"\t\t";
    const std::string game = "}\n\t\t\t\t\t\"2536520\"\n\t\t\t\t\t{\n\t\t\t\t\t\t\"LaunchOptions\"\t\t\"-ns\"\n\t\t\t\t\t}\n";
    const std::string kept(kLauncherSettingsLimit - 64 - head.size() - other.size() - game.size() - tail.size(), 'z');
    const std::string others = head + other + kept + game + tail;
    EXPECT_EQ(steamLaunchOptions(others), "-ns");
    EXPECT_TRUE(steamHasGame(others));
    auto added = steamConfigWith(others, "-ns -mod Talvrin");
    ASSERT_FALSE(added.err) << added.err.message();
    std::string expected = others;
    expected.replace(expected.rfind("\"-ns\""), 5, "\"-ns -mod Talvrin\"");
    EXPECT_EQ(added.value, expected);
    // One more byte and the file is not read at all.
    EXPECT_EQ(steamLaunchOptions(own + "\n"), std::nullopt);
}

}  // namespace
}  // namespace qm
