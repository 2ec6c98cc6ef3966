// Confinement rules that hold on every platform; the Windows cases with drive
// letters, UNC names and junctions are in paths_windows_test.cpp.
#include <gtest/gtest.h>

#include "base/path_lexical.h"
#include "core/files/paths.h"
#include "platform/platform.h"
#include "support/temp_dir.h"

namespace qm {
namespace {

// Backslashes become slashes, outer white space goes, including the wide and no-break spaces of
// the last case, and "." and ".." are folded in the text. Only an element that is exactly ".."
// climbs, so "..." and "..x" remain ordinary names. A path that folds away entirely becomes ".",
// not an empty string.
TEST(CleanRel, AcceptsAndCleansRelativePaths) {
    struct Case {
        const char* in;
        const char* want;
    } cases[] = {
        {"  hd\\overlays\\common\\shrine_armor.json \t", "hd/overlays/common/shrine_armor.json"},
        {"a/./b//c/", "a/b/c"},
        {"a/../b", "b"},
        {"a/..", "."},
        {"...", "..."},
        {"..x", "..x"},
        {"x..", "x.."},
        {"a/b/../../c", "c"},
        {"\u3000hd/x.json\u00A0", "hd/x.json"},
    };
    for (const Case& c : cases) {
        auto r = cleanRel(c.in);
        EXPECT_FALSE(r.err) << c.in << ": " << r.err.message();
        EXPECT_EQ(r.value, c.want) << c.in;
    }
}

// Climbing is judged after folding: in "a/../../x" the first ".." cancels "a" and the second
// leaves the root. The drive form has to be looked for in the cleaned path as well, since
// "a/../C:/x" looks relative until it folds to "C:/x".
TEST(CleanRel, RefusesAbsoluteAndClimbingPaths) {
    struct Case {
        const char* in;
        const char* message;
    } cases[] = {
        {"../x", "path traversal"},
        {"a/../../x", "path traversal"},
        {"..", "path traversal"},
        {"..\\x", "path traversal"},
        {"a/../..", "path traversal"},
        {"C:..\\..\\x", "path traversal"},  // drive-relative, climbing behind the drive
        {"C:..\\.o\\..\\..\\\\", "path traversal"},
        {"C:..", "path traversal"},
        {"/x", "invalid relative path"},
        {"\\x", "invalid relative path"},
        {"\\\\server\\share\\x", "invalid relative path"},
        {"C:/x", "invalid relative path"},
        {"C:\\x", "invalid relative path"},
        {"", "invalid relative path"},
        {"   ", "invalid relative path"},
        {"\xED\x95\x9C:\\x", "invalid relative path"},  // any one character before the colon
        {"a/../C:/x", "invalid relative path"},  // drive-absolute only once cleaned
        {"a\\..\\C:\\x", "invalid relative path"},
    };
    for (const Case& c : cases) {
        auto r = cleanRel(c.in);
        EXPECT_EQ(r.err.message(), c.message) << c.in;
        // A refusal gives an empty value beside the error, never a partly cleaned path.
        EXPECT_EQ(r.value, "") << c.in;
    }
}

TEST(SafeJoin, JoinsUnderTheRootAndReportsCleanRelErrors) {
    test::TempDir dir;
    auto joined = safeJoin(dir.path(), "hd\\global/x.json");
    ASSERT_FALSE(joined.err) << joined.err.message();
    EXPECT_EQ(joined.value, dir / "hd/global/x.json");

    // "a/.." cleans to ".", which names the root itself and is accepted.
    auto self = safeJoin(dir.path(), "a/..");
    ASSERT_FALSE(self.err);
    EXPECT_EQ(self.value, dir.path());

    EXPECT_EQ(safeJoin(dir.path(), "../x").err.message(), "path traversal");
    EXPECT_EQ(safeJoin(dir.path(), "").err.message(), "invalid relative path");
}

TEST(SafeJoin, ResolvesARelativeRootAgainstTheCurrentFolder) {
    // An empty path resolves to the current folder, which is the base expected for both joins
    // below.
    auto cwd = os::fullPath("");
    ASSERT_FALSE(cwd.err);
    auto joined = safeJoin("sub", "x.json");
    ASSERT_FALSE(joined.err);
    EXPECT_EQ(joined.value, joinPath(cwd.value, std::string("sub") + separatorOf(kNativeStyle) + "x.json", kNativeStyle));
    // An empty root is not an error; it stands for the current folder.
    auto empty = safeJoin("", "x.json");
    ASSERT_FALSE(empty.err);
    EXPECT_EQ(empty.value, joinPath(cwd.value, "x.json", kNativeStyle));
}

TEST(ReadFileSafe, ReadsTheWholeFileAndPassesErrorsUp) {
    test::TempDir dir;
    // The explicit length is needed because the data starts with a zero byte, at which a plain C
    // string would end. The nine bytes are the zero, the 1 and the seven letters.
    test::writeFile(dir / "data/a.bin", std::string("\0\x01payload", 9));
    auto r = readFileSafe(dir.path(), "data\\a.bin");
    ASSERT_FALSE(r.err) << r.err.message();
    EXPECT_EQ(r.value, std::string("\0\x01payload", 9));

    EXPECT_EQ(readFileSafe(dir.path(), "../a.bin").err.message(), "path traversal");
    auto missing = readFileSafe(dir.path(), "data/none.bin");
    // The error keeps its not-found kind, so a caller can tell a missing file from a refused path.
    EXPECT_TRUE(missing.err.isNotFound()) << missing.err.message();
    EXPECT_EQ(missing.value, "");
}

TEST(RejectUnsafePath, AcceptsPlainFoldersAndFilesNotYetWritten) {
    test::TempDir dir;
    test::makeDirs(dir / "root/hd");
    // Neither "new" nor the file exists. Missing elements must pass, because a path is checked
    // before its file is first written.
    EXPECT_FALSE(rejectUnsafePath(dir / "root", dir / "root/hd/new/x.json"));
    EXPECT_FALSE(rejectUnsafePath(dir / "root", dir / "root"));
}

TEST(RejectUnsafePath, RefusesALinkAtOrBelowTheRootButNotAbove) {
    test::TempDir dir;
    test::makeDirs(dir / "real/hd");
    test::makeDirs(dir / "root");
    // Creating links may need rights the user lacks, so the test is skipped there instead of
    // failing.
    if (!test::makeDirLink(dir / "real", dir / "root/linked") || !test::makeDirLink(dir / "real", dir / "rootlink")) {
        GTEST_SKIP() << "this system does not let the test create links";
    }
    // A link on the way from the root to the file.
    EXPECT_EQ(rejectUnsafePath(dir / "root", dir / "root/linked/hd/x.json").message(), "reparse point is not allowed");
    // The root itself is a link.
    EXPECT_EQ(rejectUnsafePath(dir / "rootlink", dir / "rootlink/hd/x.json").message(), "reparse point is not allowed");
    // The only link lies above the root.
    EXPECT_FALSE(rejectUnsafePath(dir / "rootlink/hd", dir / "rootlink/hd/x.json"));
    // readFileSafe vets the path before reading.
    test::writeFile(dir / "real/hd/x.json", "{}");
    // The file can be reached through the link, so the check on the path is all that stops the
    // read.
    EXPECT_EQ(readFileSafe(dir / "root", "linked/hd/x.json").err.message(), "reparse point is not allowed");
}

// The identity (the target lock's key) agrees with samePath on every pair.
TEST(SamePath, IgnoresCaseTrailingSeparatorsAndDotElements) {
    test::TempDir dir;
    const char sep = separatorOf(kNativeStyle);
    // None of these folders is created, so the comparison has to work without them. Letter case is
    // ignored on every platform, even where the file system tells "Mods" and "mods" apart.
    const struct {
        std::string a, b;
        bool same;
    } cases[] = {
        {dir / "Mods", dir / "Mods" + sep, true},
        {dir / "Data/Mods/..", dir / "data", true},
        {dir / "A/./b", dir / "a/B", true},
        {dir / "a", dir / "b", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(samePath(c.a, c.b), c.same) << c.a << " ~ " << c.b;
        // Checked in both directions: equal paths need one key, or two spellings of a folder would
        // be locked separately, and different folders must not share a key.
        EXPECT_EQ(pathIdentity(c.a) == pathIdentity(c.b), c.same) << c.a << " ~ " << c.b;
    }
}

TEST(NormPath, TurnsBackslashesAndLowerCases) {
    EXPECT_EQ(normPath("Data\\HD\\Status_Markers\\X.Particles"), "data/hd/status_markers/x.particles");
    // Only separators and case change, also beyond ASCII. The ".." stays, so the result is fit for
    // comparing names but does not confine a path the way cleanRel does.
    EXPECT_EQ(normPath("HD/../Ä"), "hd/../ä");
}

}  // namespace
}  // namespace qm
