// Confinement under Windows rules: drive letters, UNC names, letter case and
// reparse points. Meaningful only in the Windows build, which runs under Wine.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/files/paths.h"
#include "platform/platform.h"
#include "support/build_path.h"
#include "support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace qm {
namespace {

#ifndef _WIN32
TEST(PathsWindows, OnlyInTheWindowsBuild) { GTEST_SKIP() << "Windows path rules are tested in the Windows build"; }
#else

TEST(PathsWindows, SafeJoinUnderDriveAndUncRoots) {
    struct Case {
        const char* root;
        const char* rel;
        const char* want;
        const char* message;
    } cases[] = {
        {"C:\\Games\\mod.mpq\\data", "hd\\x.json", "C:\\Games\\mod.mpq\\data\\hd\\x.json", ""},
        {"C:\\Games\\mod.mpq\\data\\", "hd/x.json", "C:\\Games\\mod.mpq\\data\\hd\\x.json", ""},
        {"c:/games//mod.mpq/./data", "a/../b", "C:\\games\\mod.mpq\\data\\b", ""},
        {"\\\\server\\share\\mods", "a\\b.json", "\\\\server\\share\\mods\\a\\b.json", ""},
        {"\\\\server\\share", "a.json", "\\\\server\\share\\a.json", ""},
        {"C:\\", "x", "C:\\x", ""},
        {"C:\\Games", "..\\x", "", "path traversal"},
        {"C:\\Games", "C:\\x", "", "invalid relative path"},
        {"C:\\Games", "\\\\srv\\s\\x", "", "invalid relative path"},
        {"C:\\Games", "D:/x", "", "invalid relative path"},
    };
    for (const Case& c : cases) {
        auto r = safeJoin(c.root, c.rel);
        EXPECT_EQ(r.error().message(), c.message) << c.root << " + " << c.rel;
        // The drive letter comes back as the system resolves it.
        const std::string got = r.valueOr("");
        EXPECT_TRUE(_stricmp(got.c_str(), c.want) == 0) << got << " vs " << c.want;
    }
}

TEST(PathsWindows, SafeJoinKeepsAStreamLikeNameUnderTheRoot) {
    // "x:y" is no drive path, so it passes cleanRel; it must still end under the root.
    auto r = safeJoin("C:\\Games", "x:y");
    EXPECT_FALSE(r.error()) << r.error().message();
    EXPECT_EQ(r.value().rfind("C:\\Games\\", 0), 0u) << r.value();
}

TEST(PathsWindows, SamePathOnDrivePaths) {
    struct Case {
        const char* a;
        const char* b;
        bool want;
    } cases[] = {
        {"C:\\Data\\Mods\\..", "c:\\data", true},
        {"C:\\Data\\", "C:\\Data", true},
        {"C:/Data//Mods", "c:\\DATA\\mods\\", true},
        {"\\\\Server\\Share\\X", "\\\\server\\share\\x\\", true},
        {"C:\\Data", "D:\\Data", false},
        {"C:\\Data\\Mods", "C:\\Data", false},
    };
    for (const Case& c : cases) EXPECT_EQ(samePath(c.a, c.b), c.want) << c.a << " vs " << c.b;
}

TEST(PathsWindows, RejectUnsafePathWalksToTheRootOnly) {
    test::TempDir dir;
    test::makeDirs(dir / "root\\hd");
    // A target file that does not exist yet, nor its folder.
    EXPECT_FALSE(rejectUnsafePath(dir / "root", dir / "root\\hd\\new\\x.json"));
    // Letter case of the root does not matter.
    std::string upper = dir / "ROOT";
    EXPECT_FALSE(rejectUnsafePath(upper, dir / "root\\hd\\x.json"));
}

TEST(PathsWindows, LinkAtTheRootIsRefusedAndAboveItAccepted) {
    test::TempDir dir;
    test::makeDirs(dir / "real\\data\\hd");
    test::makeDirs(dir / "root");
    ASSERT_TRUE(test::makeDirLink(dir / "real", dir / "junction"));
    ASSERT_TRUE(test::makeDirLink(dir / "real\\data", dir / "root\\inner"));
    EXPECT_EQ(rejectUnsafePath(dir / "junction", dir / "junction\\data\\hd\\x.json").message(),
              "reparse point is not allowed");
    EXPECT_EQ(rejectUnsafePath(dir / "junction\\data", dir / "junction\\data\\hd\\x.json").message(), "");
    EXPECT_EQ(rejectUnsafePath(dir / "root", dir / "root\\inner\\hd\\x.json").message(), "reparse point is not allowed");
    // The same root written in other letter case is still tested.
    EXPECT_EQ(rejectUnsafePath(dir / "JUNCTION", dir / "junction\\data\\x.json").message(), "reparse point is not allowed");
}

// The fuzzer's property by Windows rules: the corpus, and names that the
// system rewrites (trailing dots and spaces, device names, streams). Whatever
// safeJoin accepts lies under its root, before and after the system's own
// full-path form of it.
TEST(PathsWindows, TheFuzzCorpusAndWindowsNamesStayUnderTheRoot) {
    std::vector<std::string> inputs = {
        "a.", "a. ", "a/..", ".. ", "../", "a/.. /b", "a/b.../c", "... ", "CON", "con.txt", "a/NUL", "aux/x", "COM1",
        "lpt9.json", "x:stream", "a/b::$DATA", "a\\..\\..\\b", "./..", " /x", "a/ ", "hd/x.json",
    };
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(test::buildPath(QM_SOURCE_DIR "/fuzz/corpus/paths"), ec)) {
        const std::u8string path = e.path().u8string();
        inputs.push_back(test::readFile(std::string(path.begin(), path.end())));
    }
    ASSERT_FALSE(ec) << ec.message();
    ASSERT_GT(inputs.size(), 21u);
    const std::string root = "C:\\root\\data";
    for (const std::string& rel : inputs) {
        auto joined = safeJoin(root, rel);
        if (joined.error()) continue;
        const auto underRoot = [&](const std::string& p) { return p == root || p.rfind(root + "\\", 0) == 0; };
        EXPECT_TRUE(underRoot(joined.value())) << rel << " -> " << joined.value();
        // The system may rewrite the path once more (Wine drops one trailing
        // dot per call); it still stays under the root.
        auto again = os::fullPath(joined.value());
        EXPECT_TRUE(again.ok() && underRoot(again.value())) << rel << " -> " << again.value();
    }
}

#endif

}  // namespace
}  // namespace qm
