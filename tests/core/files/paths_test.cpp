// Confinement rules that hold on every platform; the Windows cases with drive
// letters, UNC names and junctions are in paths_windows_test.cpp.
#include <gtest/gtest.h>

#include "base/path_lexical.h"
#include "core/files/held_path.h"
#include "core/files/paths.h"
#include "platform/platform.h"
#include "support/hostile_files.h"
#include "support/temp_dir.h"

namespace qm {
namespace {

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
        EXPECT_FALSE(r.error()) << c.in << ": " << r.error().message();
        EXPECT_EQ(r.value(), c.want) << c.in;
    }
}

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
        EXPECT_EQ(r.error().message(), c.message) << c.in;
        EXPECT_FALSE(r.ok()) << c.in;
    }
}

TEST(SafeJoin, JoinsUnderTheRootAndReportsCleanRelErrors) {
    test::TempDir dir;
    auto joined = safeJoin(dir.path(), "hd\\global/x.json");
    ASSERT_FALSE(joined.error()) << joined.error().message();
    EXPECT_EQ(joined.value(), dir / "hd/global/x.json");

    auto self = safeJoin(dir.path(), "a/..");
    ASSERT_FALSE(self.error());
    EXPECT_EQ(self.value(), dir.path());

    EXPECT_EQ(safeJoin(dir.path(), "../x").error().message(), "path traversal");
    EXPECT_EQ(safeJoin(dir.path(), "").error().message(), "invalid relative path");
}

TEST(SafeJoin, ResolvesARelativeRootAgainstTheCurrentFolder) {
    auto cwd = os::fullPath("");
    ASSERT_FALSE(cwd.error());
    auto joined = safeJoin("sub", "x.json");
    ASSERT_FALSE(joined.error());
    EXPECT_EQ(joined.value(), joinPath(cwd.value(), std::string("sub") + separatorOf(kNativeStyle) + "x.json", kNativeStyle));
    auto empty = safeJoin("", "x.json");
    ASSERT_FALSE(empty.error());
    EXPECT_EQ(empty.value(), joinPath(cwd.value(), "x.json", kNativeStyle));
}

TEST(ReadFileSafe, ReadsTheWholeFileAndPassesErrorsUp) {
    test::TempDir dir;
    test::writeFile(dir / "data/a.bin", std::string("\0\x01payload", 9));
    auto r = readFileSafe(dir.path(), "data\\a.bin", 9);
    ASSERT_FALSE(r.error()) << r.error().message();
    EXPECT_EQ(r.value(), std::string("\0\x01payload", 9));

    EXPECT_EQ(readFileSafe(dir.path(), "../a.bin", 9).error().message(), "path traversal");
    auto missing = readFileSafe(dir.path(), "data/none.bin", 9);
    EXPECT_TRUE(missing.error().isNotFound()) << missing.error().message();
    EXPECT_FALSE(missing.ok());
}

// A file's size is never trusted for an allocation: a sparse file claims
// 100 GiB at no cost on disk. Each way of reading a whole file refuses it
// by its limit, with its name, before anything is allocated or read.
TEST(ReadWholeFile, AFileLargerThanItsLimitIsRefusedWithItsName) {
    test::TempDir dir;
    const std::string big = dir / "big.json";
    ASSERT_TRUE(test::makeSparseFile(big, test::kHundredGiB));
    const std::string refused = big + ": file is larger than 1048576 bytes";
    EXPECT_EQ(readWholeFile(big, 1u << 20).error().message(), refused);
    EXPECT_EQ(readHeld(dir.path(), big, 1u << 20).error().message(), refused);
    auto file = os::openRead(big);
    ASSERT_FALSE(file.error()) << file.error().message();
    EXPECT_EQ(readOpenFile(file.value(), big, 1u << 20).error().message(), refused);

    // The limit itself is allowed, one byte past it is not.
    const std::string small = dir / "small.json";
    test::writeFile(small, "{}");
    EXPECT_EQ(readWholeFile(small, 2).value(), "{}");
    EXPECT_EQ(readHeld(dir.path(), small, 2).value(), "{}");
    EXPECT_EQ(readWholeFile(small, 1).error().message(), small + ": file is larger than 1 bytes");
    EXPECT_EQ(readHeld(dir.path(), small, 1).error().message(), small + ": file is larger than 1 bytes");
}

// A FIFO reads for as long as its writer pleases, and on POSIX its open
// waits for one: no reader of a whole file waits for it.
TEST(ReadWholeFile, AFifoIsRefusedWithoutWaitingForAWriter) {
    test::TempDir dir;
    const std::string fifo = dir / "manifest.json";
    if (!test::makeFifo(fifo)) GTEST_SKIP() << "this system makes no FIFO";
    const std::string refused = fifo + ": not a regular file";
#ifdef _WIN32
    // Wine opens a Unix FIFO as a pipe, which reads as empty without a
    // writer and waits with one: the open file's own type refuses it.
    auto file = os::openRead(fifo);
    ASSERT_FALSE(file.error()) << file.error().message();
    EXPECT_EQ(readOpenFile(file.value(), fifo, 1u << 20).error().message(), refused);
    // By path Wine finds no attributes for it, and a held folder's checks
    // of the handle fail: refused before any read either way.
    auto byPath = readWholeFile(fifo, 1u << 20);
    auto held = readHeld(dir.path(), fifo, 1u << 20);
    EXPECT_TRUE(byPath.error());
    EXPECT_TRUE(held.error());
#else
    Result<std::string> byPath, held, open;
    EXPECT_TRUE(test::returnsWithoutAWriter(fifo, [&] { byPath = readWholeFile(fifo, 1u << 20); }));
    EXPECT_TRUE(test::returnsWithoutAWriter(fifo, [&] { held = readHeld(dir.path(), fifo, 1u << 20); }));
    EXPECT_TRUE(test::returnsWithoutAWriter(fifo, [&] {
        auto file = os::openRead(fifo);
        open = file.ok() ? readOpenFile(file.value(), fifo, 1u << 20) : Result<std::string>{file.error()};
    }));
    EXPECT_EQ(byPath.error().message(), refused);
    EXPECT_EQ(held.error().message(), refused);
    EXPECT_EQ(open.error().message(), refused);
#endif
    // A folder is no file to read either.
    test::makeDirs(dir / "folder");
    EXPECT_EQ(readWholeFile(dir / "folder", 1u << 20).error().message(), (dir / "folder") + ": not a regular file");
}

TEST(RejectUnsafePath, AcceptsPlainFoldersAndFilesNotYetWritten) {
    test::TempDir dir;
    test::makeDirs(dir / "root/hd");
    EXPECT_FALSE(rejectUnsafePath(dir / "root", dir / "root/hd/new/x.json"));
    EXPECT_FALSE(rejectUnsafePath(dir / "root", dir / "root"));
}

TEST(RejectUnsafePath, RefusesALinkAtOrBelowTheRootButNotAbove) {
    test::TempDir dir;
    test::makeDirs(dir / "real/hd");
    test::makeDirs(dir / "root");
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
    EXPECT_EQ(readFileSafe(dir / "root", "linked/hd/x.json", 2).error().message(), "reparse point is not allowed");
}

// The identity (the target lock's key) agrees with samePath on every pair.
TEST(SamePath, IgnoresCaseTrailingSeparatorsAndDotElements) {
    test::TempDir dir;
    const char sep = separatorOf(kNativeStyle);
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
        EXPECT_EQ(pathIdentity(c.a) == pathIdentity(c.b), c.same) << c.a << " ~ " << c.b;
    }
}

TEST(NormPath, TurnsBackslashesAndLowerCases) {
    EXPECT_EQ(normPath("Data\\HD\\Status_Markers\\X.Particles"), "data/hd/status_markers/x.particles");
    EXPECT_EQ(normPath("HD/../Ä"), "hd/../ä");
}

}  // namespace
}  // namespace qm
