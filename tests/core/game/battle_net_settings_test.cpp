// The game's extra arguments in Battle.net's settings file: read, and changed
// in the file's own text so that only that value (or the one member that
// holds it) differs.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/game/battle_net_settings.h"
#include "core/game/game_arguments.h"
#include "core/game/launcher_settings_limit.h"

namespace qm {
namespace {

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
            EXPECT_TRUE(edited.error());
            continue;
        }
        ASSERT_FALSE(edited.error()) << edited.error().message();
        EXPECT_EQ(edited.value(), c.edited);
        EXPECT_EQ(battleNetArguments(edited.value()), next);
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
        EXPECT_TRUE(battleNetConfigWith(token, "-mod Talvrin").error());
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
    ASSERT_FALSE(edited.error()) << edited.error().message();
    EXPECT_EQ(edited.value(), head + outer + middle + inner + R"(], "AdditionalLaunchArguments": "-mod Talvrin"}}})");
    // A longer one would make a file too large to be read again: refused.
    EXPECT_TRUE(battleNetConfigWith(text, "-mod Quillmere -ns").error());
    // The same token as a word, which JSON does not allow: nothing read, the edit refused.
    const std::string word = head + std::string(outer.size(), 'x') + middle + inner + tail;
    EXPECT_EQ(battleNetArguments(word), std::nullopt);
    EXPECT_TRUE(battleNetConfigWith(word, "-mod Talvrin").error());
}
}  // namespace
}  // namespace qm
