/*
 * Checks path functions that work on text alone, so both styles run on either system and no file
 * needs to exist. The style decides the separators, the volume and whether case counts. Most tests
 * are tables run by one loop, which names the input in its message where the result alone would
 * not show which row failed.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/path_lexical.h"

namespace qm {
namespace {

constexpr auto W = PathStyle::Windows;
constexpr auto P = PathStyle::Posix;

TEST(PathLexical, CleanFollowsTheStyleRules) {
    struct Case {
        PathStyle style;
        const char* in;
        const char* want;
    } cases[] = {
        {W, "C:\\Data\\Mods\\..", "C:\\Data"},
        {W, "c:/data//x/./y/", "c:\\data\\x\\y"},
        {W, "C:\\..\\..", "C:\\"},
        {W, "C:", "C:."},
        {W, "\\\\server\\share\\a\\..\\..", "\\\\server\\share\\"},
        {W, "\\\\server\\share", "\\\\server\\share"},
        {W, "a/../../b", "..\\b"},
        {W, "", "."},
        {W, "...\\x..", "...\\x.."},
        {P, "/a/b/../c/", "/a/c"},
        {P, "a\\b", "a\\b"},
        {P, "/..", "/"},
    };
    for (const Case& c : cases) EXPECT_EQ(cleanPath(c.in, c.style), c.want) << c.in;
}

TEST(PathLexical, JoinCleansOnceAndLeavesOutEmptyParts) {
    struct Case {
        std::string want;
        std::string got;
    } cases[] = {
        {"C:\\Games\\mods", joinPath("C:\\Games", "mods", W)},
        {"C:\\Games\\mods", joinPath("C:\\Games\\", "/mods/", W)},
        {"mods", joinPath("", "mods", W)},
        {"C:\\Games", joinPath("C:\\Games", "", W)},
        {"C:\\a\\c", joinPath("C:\\a\\b", "..\\c", W)},
        {"C:\\a\\b\\c", joinPath({"C:\\a", "b", "c"}, W)},
        {"C:\\a\\c", joinPath({"C:\\a", "", "c"}, W)},
        {"C:\\a", joinPath({"C:\\a", "b", ".."}, W)},
        {".", joinPath({"", ""}, W)},
        {"/home/u/.steam", joinPath("/home/u", ".steam", P)},
        {"/x/y/z", joinPath({"/x", "y/", "/z"}, P)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

// No style is passed, so both separators cut in any path. The text is not cleaned first: a
// trailing separator leaves an empty name.
TEST(PathLexical, LastElementCutsAtEitherSeparator) {
    struct Case {
        const char* in;
        const char* want;
    } cases[] = {
        {"C:\\Games\\mods", "mods"},
        {"/home/u/Battle.net.config", "Battle.net.config"},
        {"C:\\a/b\\Talvrin", "Talvrin"},
        {"mods", "mods"},
        {"C:\\Games\\", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(lastElement(c.in), c.want) << c.in;
}

// A root is its own parent, so a loop that climbs must end when the path stops changing, not when
// it becomes empty.
TEST(PathLexical, ParentStopsAtTheVolumeRoot) {
    EXPECT_EQ(parentPath("C:\\a\\b", W), "C:\\a");
    EXPECT_EQ(parentPath("C:\\a", W), "C:\\");
    EXPECT_EQ(parentPath("C:\\", W), "C:\\");
    EXPECT_EQ(parentPath("\\\\srv\\share\\a", W), "\\\\srv\\share\\");
    EXPECT_EQ(parentPath("/a/b", P), "/a");
    EXPECT_EQ(parentPath("/", P), "/");
}

// The result keeps the target's spelling, A\b, even where the base matched only by ignoring case.
// Paths on two volumes, or one absolute and one relative, have no relative path and give an error.
TEST(PathLexical, RelativePathComparesWindowsNamesIgnoringCase) {
    struct Case {
        PathStyle style;
        const char* base;
        const char* target;
        const char* want;  // nullptr: an error
    } cases[] = {
        {W, "C:\\Root", "c:\\root\\A\\b", "A\\b"},
        {W, "C:\\Root", "C:\\ROOT", "."},
        {W, "C:\\Root\\x", "C:\\Root\\y", "..\\y"},
        {W, "C:\\Root", "C:\\", ".."},
        {W, "C:\\Root", "D:\\Root", nullptr},
        {W, "\\\\srv\\share\\a", "\\\\SRV\\Share\\a\\b", "b"},
        {P, "/root", "/Root/a", "../Root/a"},
        {P, "/root", "/root/a", "a"},
        {P, "/root", "rel", nullptr},
    };
    for (const Case& c : cases) {
        auto r = relativePath(c.base, c.target, c.style);
        if (c.want == nullptr) {
            EXPECT_TRUE(r.error()) << c.base << " " << c.target;
        } else {
            EXPECT_FALSE(r.error()) << r.error().message();
            EXPECT_EQ(r.value(), c.want) << c.base << " " << c.target;
        }
    }
}

}  // namespace
}  // namespace qm
