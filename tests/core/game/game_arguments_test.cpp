// The game's extra arguments as a launcher keeps them: split as the game
// splits them, judged for -mod, and given or relieved of this mod's -mod with
// every other argument kept as written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game/game_arguments.h"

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

// Each argument's value and where it lies in the text, quotes included: the
// edits rewrite only the spans they find.
TEST(GameArguments, SplitsAsTheSystemSplitsAndKeepsEachSpan) {
    struct Token {
        size_t begin, end;
        const char* value;
    };
    struct Case {
        const char* text;
        std::vector<Token> tokens;
    } cases[] = {
        {"", {}},
        {" \t\r\n ", {}},
        {"-ns", {{0, 3, "-ns"}}},
        {"  -ns\t-txt ", {{2, 5, "-ns"}, {6, 10, "-txt"}}},
        {"\"a b\" c", {{0, 5, "a b"}, {6, 7, "c"}}},
        {"a\"b c\"d", {{0, 7, "ab cd"}}},
        {"\"unclosed to the end", {{0, 20, "unclosed to the end"}}},
        {"\\\\\"x y\"", {{0, 7, "\\x y"}}},  // 2n backslashes and a quote: n, and the quote opens
        {"\\\"x y", {{0, 3, "\"x"}, {4, 5, "y"}}},  // 2n + 1: n and a literal quote
        {"a\\b\\\\c", {{0, 6, "a\\b\\\\c"}}},  // backslashes before no quote stay
        {"\"a \"\"b\"", {{0, 7, "a \"b"}}},  // a doubled quote inside quotes is one quote
        {"\"\"", {{0, 2, ""}}},  // an empty quoted argument is still one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<ArgumentToken> got = splitArguments(c.text);
        ASSERT_EQ(got.size(), c.tokens.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].Begin, c.tokens[i].begin) << i;
            EXPECT_EQ(got[i].End, c.tokens[i].end) << i;
            EXPECT_EQ(got[i].Value, c.tokens[i].value) << i;
        }
    }
}

}  // namespace
}  // namespace qm
