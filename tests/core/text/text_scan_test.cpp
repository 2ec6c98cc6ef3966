/*
 * Pins the results of two scanners as indexes into the whole text, where running off the end gives
 * the text's length rather than an error.
 */
#include <gtest/gtest.h>

#include "core/text/text_scan.h"

namespace qm {
namespace {

TEST(TextScan, SkipsBlanksAndTheCommentsTheFormatHas) {
    struct Case {
        const char* text;
        size_t from;
        bool blockComments;
        // An index from the start of the text, not a count of skipped characters: "a  b" from 1
        // gives 3.
        size_t want;
    } cases[] = {
        {"  \t\r\n x", 0, false, 6},
        {"x", 0, false, 0},
        {"a  b", 1, false, 3},
        {"// note\n  \"k\"", 0, false, 10},
        {"// to the end", 0, false, 13},
        {"/* note */ 1", 0, true, 11},
        // Steam's text has no block comments: the slash starts a token there.
        {"/* note */ 1", 0, false, 0},
        {"/* never closed", 0, true, 15},
        {"/", 0, true, 0},
        {"  ", 2, true, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(skipBlanksAndComments(c.text, c.from, c.blockComments), c.want) << c.text;
    }
}

// The stop character is not consumed: "abc{" from 1 gives 3, the brace's own index.
TEST(TextScan, ABareTokenEndsAtTheFirstStopOrTheTextsEnd) {
    EXPECT_EQ(bareTokenEnd("true, 1", 0, ",} \t\r\n"), 4u);
    EXPECT_EQ(bareTokenEnd("abc{", 1, "{}"), 3u);
    EXPECT_EQ(bareTokenEnd("token", 0, " "), 5u);
    EXPECT_EQ(bareTokenEnd("", 0, " "), 0u);
    const std::string longToken(1u << 20, 'x');
    EXPECT_EQ(bareTokenEnd(longToken, 0, " \""), longToken.size());
}

}  // namespace
}  // namespace qm
