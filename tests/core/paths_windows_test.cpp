// Confinement under Windows rules: drive letters, UNC names, letter case and
// reparse points. Meaningful only in the Windows build, which runs under Wine.
#include <gtest/gtest.h>

#include "core/paths.h"
#include "support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace qm {
namespace {

#ifndef _WIN32
// Gives other builds one visibly skipped test, so the report shows that these rules were not
// checked there.
TEST(PathsWindows, OnlyInTheWindowsBuild) { GTEST_SKIP() << "Windows path rules are tested in the Windows build"; }
#else

// An empty message means the join succeeds. Roots may mix separators, repeat them or contain ".",
// a UNC share stays whole as the root, and the root "C:\" gains no second separator. Refused paths
// expect an empty value.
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
        EXPECT_EQ(r.err.message(), c.message) << c.root << " + " << c.rel;
        // The drive letter comes back as the system resolves it.
        EXPECT_TRUE(_stricmp(r.value.c_str(), c.want) == 0) << r.value << " vs " << c.want;
    }
}

TEST(PathsWindows, SafeJoinKeepsAStreamLikeNameUnderTheRoot) {
    // "x:y" is no drive path, so it passes cleanRel; it must still end under the root.
    auto r = safeJoin("C:\\Games", "x:y");
    EXPECT_FALSE(r.err) << r.err.message();
    // rfind from position 0 tests for a prefix. The root with its separator is all that is
    // required, since the rest of the result is left to the system's own path resolution.
    EXPECT_EQ(r.value.rfind("C:\\Games\\", 0), 0u) << r.value;
}

// Separator style, letter case, a trailing separator and ".." make no difference, for UNC names as
// well as drives. Another drive or a parent folder is a different path.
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
    // The walk up from the file has to recognise the root in another letter case, or it would not
    // know where to stop.
    EXPECT_FALSE(rejectUnsafePath(upper, dir / "root\\hd\\x.json"));
}

// A junction (mount point) made the way mklink /J makes it.
bool makeJunction(const std::string& target, const std::string& link) {
    // Each byte becomes one wide character, which suits the ASCII paths used here.
    const std::wstring wlink(link.begin(), link.end());
    if (!CreateDirectoryW(wlink.c_str(), nullptr)) return false;
    // A folder can be opened this way only with the backup-semantics flag. The reparse flag opens
    // the folder itself instead of following a link.
    HANDLE h = CreateFileW(wlink.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    // The substitute name is the one the system follows, and it needs the NT prefix. The print
    // name is only for display and goes without it.
    const std::wstring substitute = L"\\??\\" + std::wstring(target.begin(), target.end());
    const std::wstring print(target.begin(), target.end());
    // Follows the layout Windows expects for a mount point: an 8-byte header of tag, length and
    // reserved field, four 2-byte offsets and lengths, then the names. Both names and their
    // terminators must fit in the 1024 characters.
    struct {
        DWORD tag;
        WORD dataLength, reserved;
        WORD subOffset, subLength, printOffset, printLength;
        WCHAR buffer[1024];
    } rp{};
    rp.tag = IO_REPARSE_TAG_MOUNT_POINT;
    rp.subOffset = 0;
    // Offsets and lengths are in bytes, and lengths leave out the terminator. For the target
    // "C:\a" the substitute name has 8 characters, so subLength is 16, printOffset 18 and
    // printLength 8.
    rp.subLength = static_cast<WORD>(substitute.size() * sizeof(WCHAR));
    rp.printOffset = static_cast<WORD>(rp.subLength + sizeof(WCHAR));
    rp.printLength = static_cast<WORD>(print.size() * sizeof(WCHAR));
    memcpy(rp.buffer, substitute.c_str(), rp.subLength + sizeof(WCHAR));
    memcpy(reinterpret_cast<char*>(rp.buffer) + rp.printOffset, print.c_str(), rp.printLength + sizeof(WCHAR));
    // Counts what follows the header: the four offset fields (8 bytes), both names and the last
    // terminator. For "C:\a" that is 8 + 18 + 8 + 2 = 36, and the call below passes 44 with the
    // header.
    rp.dataLength = static_cast<WORD>(8 + rp.printOffset + rp.printLength + sizeof(WCHAR));
    DWORD returned = 0;
    const BOOL ok = DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, &rp, 8 + rp.dataLength, nullptr, 0, &returned, nullptr);
    CloseHandle(h);
    return ok != 0;
}

TEST(PathsWindows, JunctionAtTheRootIsRefusedAndAboveItAccepted) {
    test::TempDir dir;
    test::makeDirs(dir / "real\\data\\hd");
    if (!makeJunction(dir / "real", dir / "junction")) GTEST_SKIP() << "this system cannot create junctions";
    EXPECT_EQ(rejectUnsafePath(dir / "junction", dir / "junction\\data\\hd\\x.json").message(),
              "reparse point is not allowed");
    // The same junction now lies above the root, outside the stretch that is checked, so the path
    // is accepted.
    EXPECT_EQ(rejectUnsafePath(dir / "junction\\data", dir / "junction\\data\\hd\\x.json").message(), "");
    test::makeDirs(dir / "root");
    // An assertion, not a skip: the first junction already showed that this system can create
    // them.
    ASSERT_TRUE(makeJunction(dir / "real\\data", dir / "root\\inner"));
    EXPECT_EQ(rejectUnsafePath(dir / "root", dir / "root\\inner\\hd\\x.json").message(), "reparse point is not allowed");
}

#endif

}  // namespace
}  // namespace qm
