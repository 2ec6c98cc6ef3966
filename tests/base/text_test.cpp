/*
 * Checks conversion between UTF-8 and UTF-16, repair of malformed text, case folding and trimming,
 * with emphasis on input beyond ASCII.
 */
#include <gtest/gtest.h>

#include "base/text.h"

namespace qm {
namespace {

TEST(Text, Utf16RoundTripKeepsEveryPlane) {
    const std::string s = "hd/한글 폴더/\xF0\x9F\x98\x80/Ω";  // Korean, an emoji, Greek
    const std::u16string w = utf8ToUtf16(s);
    // The units h, d and / come first, so index 3 is the first Korean letter. The emoji later on
    // takes two units, a surrogate pair.
    EXPECT_EQ(w[3], u'한');
    EXPECT_EQ(utf16ToUtf8(w), s);
}

// In these cases each rejected byte gives its own U+FFFD: the three bytes of the encoded surrogate
// become three. Repairing directly and going through UTF-16 must agree.
TEST(Text, InvalidSequencesBecomeReplacementCharacters) {
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        std::string in, want;
    } cases[] = {
        {"a\xFF" "b", "a" + fffd + "b"},
        {"\xC3", fffd},                              // cut short
        {"\xC0\xAF", fffd + fffd},                   // overlong
        {"\xED\xA0\x80", fffd + fffd + fffd},        // encoded surrogate
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // above U+10FFFF
        {"ok \xE2\x82\xAC", "ok \xE2\x82\xAC"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sanitizeUtf8(c.in), c.want);
        EXPECT_EQ(utf16ToUtf8(utf8ToUtf16(c.in)), c.want);
    }
    // An unpaired surrogate in UTF-16 also becomes U+FFFD.
    EXPECT_EQ(utf16ToUtf8(std::u16string{u'a', char16_t(0xD800), u'b'}), "a" + fffd + "b");
    EXPECT_EQ(utf16ToUtf8(std::u16string{char16_t(0xDC00)}), fffd);
}

// Each character maps to one character without regard to its neighbours, so the Σ that ends a word
// becomes σ, not the final form ς.
TEST(Text, LowerCaseUsesUnicodeSimpleMappings) {
    EXPECT_EQ(lowerText("Data\\HD\\ÄÖÜ ΣΑΣ Привет İ Ǆ 한글"), "data\\hd\\äöü σασ привет i ǆ 한글");
    EXPECT_TRUE(equalFold("C:\\Data\\MODS", "c:\\data\\mods"));
    EXPECT_TRUE(equalFold("ÉCOLE", "école"));
    EXPECT_FALSE(equalFold("abc", "abd"));
    EXPECT_FALSE(equalFold("abc", "ab"));
}

TEST(Text, TrimRemovesUnicodeSpaceAtBothEnds) {
    EXPECT_EQ(trimSpace(" \t\u3000a b\u00A0\n"), "a b");
    EXPECT_EQ(trimSpace("   "), "");
    EXPECT_EQ(trimSpace("x"), "x");
    // A byte that is not valid UTF-8 is no space: it stops the trimming and is kept unrepaired.
    EXPECT_EQ(trimSpace("\xFF "), "\xFF");
}

}  // namespace
}  // namespace qm
