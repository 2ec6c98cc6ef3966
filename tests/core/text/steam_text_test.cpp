// Steam's text format read once for everyone: the keys as they lie in the
// text for an editor, and the values of one key for discovery.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/steam_text.h"

namespace qm {
namespace {

TEST(SteamText, FindsQuotedKeysAndValues) {
    const std::string library = R"("libraryfolders"
{
	"0"
	{
		"PATH"		"C:\\Program Files (x86)\\Steam"
		"label"		""
	}
	"1"
	{
		"path"		"D:\\SteamLibrary"
		"apps" { "2536520" "123" }
	}
	"pathx"  "not this"
	"path""no space"
	"path"	"multi
line"
}
)";
    // Values as written, escapes left; a value may follow its key with
    // nothing between them, as in Steam's own reading.
    const auto values = steamTextValues(library, "path");
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[0], "C:\\\\Program Files (x86)\\\\Steam");
    EXPECT_EQ(values[1], "D:\\\\SteamLibrary");
    EXPECT_EQ(values[2], "no space");
    EXPECT_EQ(values[3], "multi\nline");
    // A block is no value.
    EXPECT_TRUE(steamTextValues(library, "apps").empty());
    EXPECT_EQ(firstSteamTextValue("\"AppState\" { \"InstallDir\" \"Diablo II Resurrected\" }", "installdir"),
              "Diablo II Resurrected");
    EXPECT_EQ(firstSteamTextValue("\"installdir\" \"\"", "installdir"), "");
    EXPECT_EQ(firstSteamTextValue("\"installdir\" \"unterminated", "installdir"), "");
    EXPECT_EQ(firstSteamTextValue("", "installdir"), "");
    EXPECT_EQ(firstSteamTextValue("\"installdir\" \"..\\..\\x\"", "installdir"), "..\\..\\x");
    EXPECT_EQ(firstSteamTextValue("\"installdir\" \"a \\\"b\\\"\"", "installdir"), "a \\\"b\\\"");
    EXPECT_EQ(firstSteamTextValue("installdir bare", "installdir"), "bare");
    // A text that does not read names nothing, not even before the fault.
    EXPECT_EQ(firstSteamTextValue("\"installdir\" \"Game\" }", "installdir"), "");
    // A value's own text is never taken for a key.
    EXPECT_EQ(firstSteamTextValue("\"label\" \"installdir\" \"next\" \"value\"", "installdir"), "");
}

// Where each key and value lies, so that an editor can change one value in
// place or insert after a block's brace.
TEST(SteamText, KeysLieWhereTheTextHoldsThem) {
    const std::string text = "// a comment\n\"Top\"\n{\n\tbare\tword [$WIN32]\n\t\"Quoted\" \"a \\\"b\\\" \\\\ \\n\\t\\x\"\n}\n";
    auto top = readSteamText(text);
    ASSERT_FALSE(top.error()) << top.error().message();
    ASSERT_EQ(top.value().size(), 1u);
    const SteamTextNode& block = top.value()[0];
    EXPECT_EQ(block.Key, "Top");
    EXPECT_TRUE(block.IsBlock);
    EXPECT_EQ(block.Open, text.find('{'));
    ASSERT_EQ(block.Children.size(), 2u);
    const SteamTextNode& bare = block.Children[0];
    EXPECT_EQ(bare.Key, "bare");
    EXPECT_FALSE(bare.IsBlock);
    EXPECT_EQ(bare.Value, "word");
    EXPECT_EQ(text.substr(bare.ValueBegin, bare.ValueEnd - bare.ValueBegin), "word");
    const SteamTextNode& quoted = block.Children[1];
    EXPECT_EQ(quoted.Value, "a \"b\" \\ \n\tx");
    EXPECT_EQ(text.substr(quoted.ValueBegin, quoted.ValueEnd - quoted.ValueBegin), "\"a \\\"b\\\" \\\\ \\n\\t\\x\"");
}

TEST(SteamText, TextsThatDoNotReadSayWhy) {
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"\"a\"\n{\n\t\"b\" \"c\"\n", "settings text ends inside a block"},
        {"\"a\" \"b\"\n}\n", "settings text closes a block never opened"},
        {"\"a\"", "settings text lacks a key or value"},
        {"\"a\" }", "settings text lacks a key or value"},
        {"{ }", "settings text lacks a key or value"},
        {"\"a\" \"b", "settings text ends inside a string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto top = readSteamText(c.text);
        ASSERT_TRUE(top.error());
        EXPECT_EQ(top.error().message(), c.error);
        EXPECT_TRUE(steamTextValues(c.text, "a").empty());
    }
}

TEST(SteamText, BlocksNestNoDeeperThanTheBound) {
    const auto nested = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += "\"k\" { ";
        text += "\"path\" \"deep\" ";
        for (int i = 0; i < depth; ++i) text += "} ";
        return text;
    };
    auto deepest = readSteamText(nested(kMostSteamTextDepth));
    ASSERT_FALSE(deepest.error()) << deepest.error().message();
    EXPECT_EQ(steamTextValues(nested(kMostSteamTextDepth), "path"), std::vector<std::string_view>{"deep"});
    auto deeper = readSteamText(nested(kMostSteamTextDepth + 1));
    ASSERT_TRUE(deeper.error());
    EXPECT_EQ(deeper.error().message(), "settings text is nested too deeply");
    EXPECT_TRUE(steamTextValues(nested(kMostSteamTextDepth + 1), "path").empty());
    // A file of nothing but blocks opened stops at the bound, without a deep stack.
    std::string opened;
    while (opened.size() < (4u << 20)) opened += "k{";
    auto hostile = readSteamText(opened);
    ASSERT_TRUE(hostile.error());
    EXPECT_EQ(hostile.error().message(), "settings text is nested too deeply");
}

// Not a time limit: a quadratic or recursive matcher would not finish these
// at all on a test machine, while a linear one does at once.
TEST(SteamText, HugeAndHostileInputsStayLinear) {
    const std::string mib(1 << 20, 'x');
    std::string big = "\"path\" \"" + mib + "\"";
    ASSERT_EQ(steamTextValues(big, "path").size(), 1u);
    EXPECT_EQ(steamTextValues(big, "path")[0].size(), mib.size());

    std::string unterminated = "\"path\" \"" + mib;
    EXPECT_TRUE(steamTextValues(unterminated, "path").empty());

    std::string manyOpen;
    for (int i = 0; i < 200000; ++i) manyOpen += "\"path\" ";
    EXPECT_FALSE(steamTextValues(manyOpen, "path").empty());

    std::string quotes(4 << 20, '"');
    EXPECT_TRUE(steamTextValues(quotes, "path").empty());

    std::string garbage(6 << 20, '\0');
    uint32_t x = 12345;
    for (char& c : garbage) {
        x = x * 1103515245 + 12345;
        c = static_cast<char>(x >> 24);
    }
    (void)steamTextValues(garbage, "path");
    (void)firstSteamTextValue(garbage, "installdir");
    (void)readSteamText(garbage);
    SUCCEED();
}

}  // namespace
}  // namespace qm
