/*
 * Checks the scanner that picks quoted values out of key-value text: a key matches at different
 * depths and in another letter case, but as a whole name and with white space before its value.
 * One function returns the values of a key in text order, the other a single value or an empty
 * string.
 */
#include <gtest/gtest.h>


#include "core/json/vdf_text.h"

namespace qm {
namespace {

TEST(VdfText, FindsQuotedKeysAndValues) {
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
    const auto values = vdfValues(library, "path");
    ASSERT_EQ(values.size(), 3u);
    // Values come back raw: doubled backslashes are still doubled, so a caller that needs a path
    // must undo them.
    EXPECT_EQ(values[0], "C:\\\\Program Files (x86)\\\\Steam");
    EXPECT_EQ(values[1], "D:\\\\SteamLibrary");
    EXPECT_EQ(values[2], "multi\nline");
    EXPECT_EQ(parseVdfField("\"AppState\" { \"InstallDir\" \"Diablo II Resurrected\" }", "installdir"),
              "Diablo II Resurrected");
    EXPECT_EQ(parseVdfField("\"installdir\" \"\"", "installdir"), "");
    // An unterminated value, an empty one and an absent key give the same empty text.
    EXPECT_EQ(parseVdfField("\"installdir\" \"unterminated", "installdir"), "");
    EXPECT_EQ(parseVdfField("", "installdir"), "");
}

// Not a time limit: a quadratic or recursive matcher would not finish these
// at all on a test machine, while a linear one does at once.
TEST(VdfText, HugeAndHostileInputsStayLinear) {
    const std::string mib(1 << 20, 'x');
    std::string big = "\"path\" \"" + mib + "\"";
    ASSERT_EQ(vdfValues(big, "path").size(), 1u);
    EXPECT_EQ(vdfValues(big, "path")[0].size(), mib.size());

    std::string unterminated = "\"path\" \"" + mib;
    EXPECT_TRUE(vdfValues(unterminated, "path").empty());

    std::string manyOpen;
    // One "path" can serve as the value of the one before it, so the result is not empty.
    for (int i = 0; i < 200000; ++i) manyOpen += "\"path\" ";
    EXPECT_FALSE(vdfValues(manyOpen, "path").empty());

    std::string quotes(4 << 20, '"');
    EXPECT_TRUE(vdfValues(quotes, "path").empty());

    std::string garbage(6 << 20, '\0');
    uint32_t x = 12345;
    for (char& c : garbage) {
        x = x * 1103515245 + 12345;
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods. The fixed seed gives the same bytes in each run.
        c = static_cast<char>(x >> 24);
    }
    (void)vdfValues(garbage, "path");
    (void)parseVdfField(garbage, "installdir");
    SUCCEED();
}

}  // namespace
}  // namespace qm
