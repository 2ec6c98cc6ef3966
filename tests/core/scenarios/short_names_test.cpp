// One folder reached by its short 8.3 name and by its long one: what a run
// started one way records, a run started the other way still follows.
#include <gtest/gtest.h>

#include <windows.h>

#include "core/files/paths.h"
#include "core/operations/backup_store.h"
#include "core/operations/journal.h"
#include "platform/platform.h"
#include "platform/wide.h"
#include "support/temp_dir.h"

namespace qm {
namespace {

// The system's short form of an existing path; the test needs one that differs.
std::string shortFormOf(const std::string& path) {
    wchar_t buf[1024] = {};
    const DWORD n = GetShortPathNameW(os::widen(path).c_str(), buf, 1024);
    return n > 0 && n < 1024 ? os::narrow(std::wstring_view(buf, n)) : std::string();
}

TEST(ShortNames, LongFormWritesOutEveryShortElementOfTheExistingPart) {
    test::TempDir dir;
    const std::string longFolder = dir / "Quillmere Installer Folder";
    test::makeDirs(longFolder + "\\backups");
    const std::string shortFolder = shortFormOf(longFolder);
    ASSERT_NE(shortFolder, "");
    ASSERT_NE(shortFolder, longFolder);  // Wine makes 8.3 names as Windows does
    EXPECT_EQ(os::longForm(shortFolder), longFolder);
    // What does not exist yet keeps its names below the part that does.
    EXPECT_EQ(os::longForm(shortFolder + "\\backups\\not made yet"), longFolder + "\\backups\\not made yet");
    EXPECT_EQ(os::longForm(longFolder), longFolder);
}

// One folder under both spellings is one target: the same path, the same
// identity (which names its lock).
TEST(ShortNames, BothSpellingsOfAFolderAreOneTarget) {
    test::TempDir dir;
    const std::string longFolder = dir / "SteamLibrary Folder\\steamapps\\common\\Diablo II Resurrected";
    test::makeDirs(longFolder);
    const std::string shortFolder = shortFormOf(longFolder);
    ASSERT_NE(shortFolder, longFolder);
    EXPECT_TRUE(samePath(shortFolder, longFolder));
    EXPECT_EQ(pathIdentity(shortFolder), pathIdentity(longFolder));
    EXPECT_EQ(pathIdentity(shortFolder + "\\mods\\not made yet"), pathIdentity(longFolder + "\\mods\\not made yet"));
    EXPECT_FALSE(samePath(shortFolder, dir / "elsewhere"));
}

TEST(ShortNames, ARecordWrittenByAShortStartIsFollowedByALongOne) {
    test::TempDir dir;
    const std::string longFolder = dir / "Quillmere Installer Folder";
    test::makeDirs(longFolder + "\\backups\\20261218_101010.000000000_BeforeInstall");
    const std::string shortFolder = shortFormOf(longFolder);
    ASSERT_NE(shortFolder, longFolder);
    const std::string backup = shortFolder + "\\backups\\20261218_101010.000000000_BeforeInstall";
    EXPECT_TRUE(isInsideBackups(longFolder, backup));
    EXPECT_TRUE(isInsideBackups(shortFolder, longFolder + "\\backups\\20261218_101010.000000000_BeforeInstall"));
    EXPECT_FALSE(isInsideBackups(longFolder, dir / "elsewhere"));

    // Written as a run started by the short path recorded it; the folder is
    // held by its long name, which is the one a held open can follow under Wine.
    const Journal written = startJournal(kOperationInstall, dir / "game\\mods\\Talvrin\\Talvrin.mpq\\data", backup,
                                         {"hd/overlays/common/shrine_armor.json"}, {});
    ASSERT_FALSE(writeJournal(longFolder, written));
    JournalRead read = readJournal(longFolder);
    ASSERT_TRUE(read.present);
    EXPECT_FALSE(read.err) << read.err.message();
}

}  // namespace
}  // namespace qm
