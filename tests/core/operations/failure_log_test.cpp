/*
 * Writes failure logs into temporary folders and checks the file name, the text and the path that
 * comes back. A test fills a FailureReport, whose Err points at an Error the test keeps alive,
 * passes it to WriteFailureLog with a folder, and reads the file at the returned path. An empty
 * path is the only sign of a failed write, so the tests look at the path before the text. The last
 * test runs against the real clock and repeats until both of its logs fall into one second.
 */
#include <gtest/gtest.h>

#include <regex>

#include "core/operations/failure_log.h"
#include "core/operations/time_text.h"
#include "platform/platform.h"
#include "support/temp_dir.h"

namespace qm {
namespace {

TEST(FailureLog, WritesItsLinesUnderATimeStampedNameEndingWithTheBuildsCommit) {
    test::TempDir dir;
    const Error err = errorf("install failed and was rolled back: %w", Error::make("disk full"));
    // SelectedTarget carries two spaces in front and one behind: the log must show it as given,
    // untrimmed, which is why the pattern below has three spaces after that colon.
    FailureReport report{.Phase = "install",
                         .SourceRoot = "C:\\Games\\Installer",
                         .SelectedTarget = "  D:\\mods ",
                         .FirstInstall = true,
                         .ResolvedDataRoot = "D:\\mods\\Talvrin\\Talvrin.mpq\\data",
                         .Err = &err,
                         .BackupFolder = "C:\\Games\\Installer\\backups\\x_BeforeInstall",
                         .Rollback = "see error"};
    const std::string path = WriteFailureLog(dir.path(), report);
    ASSERT_NE(path, "");
    const std::string name = path.substr(path.find_last_of("\\/") + 1);
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(\d{8}_\d{6}_INSTALL_FAILED\.log)"))) << name;
    EXPECT_EQ(path.substr(0, dir.path().size()), dir.path());

    const std::string text = test::readFile(path);
    // regex_match needs the whole text to fit, so an added, missing or reordered line fails. The
    // time may end in Z or an offset, and the commit may be 40 hex digits, with or without
    // "-modified", or "unknown".
    const std::regex expected(
        "Installer: Quillmere Installer 1\\.0\\.1\n"
        "Mod: Talvrin - Quillmere 1\\.0\\.1\n"
        "Time: \\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:\\d{2})\n"
        "Source root: C:\\\\Games\\\\Installer\n"
        "Selected target:   D:\\\\mods \n"
        "Resolved dataRoot: D:\\\\mods\\\\Talvrin\\\\Talvrin\\.mpq\\\\data\n"
        "First install: true\n"
        "Phase: install\n"
        "Error: install failed and was rolled back: disk full\n"
        "Backup folder: C:\\\\Games\\\\Installer\\\\backups\\\\x_BeforeInstall\n"
        "Rollback: see error\n"
        "Source commit: ([0-9a-f]{40}(-modified)?|unknown)\n");
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
    // The stamp in the name and the Time line come from the same clock.
    EXPECT_EQ(name.substr(0, 4), text.substr(text.find("Time: ") + 6, 4));
}

// Named for what failed: a remove's log is no install's.
TEST(FailureLog, TheLogIsNamedForThePhaseThatFailed) {
    test::TempDir dir;
    const Error err = Error::make("x");
    const std::string path = WriteFailureLog(dir.path(), {.Phase = "remove",
                                                                 .SourceRoot = "",
                                                                 .SelectedTarget = "",
                                                                 .FirstInstall = false,
                                                                 .ResolvedDataRoot = "",
                                                                 .Err = &err,
                                                                 .BackupFolder = "",
                                                                 .Rollback = "see error"});
    const std::string name = path.substr(path.find_last_of("\\/") + 1);
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(\d{8}_\d{6}_REMOVE_FAILED\.log)"))) << name;
    // The newline in front ties the match to the start of a line.
    EXPECT_NE(test::readFile(path).find("\nPhase: remove\n"), std::string::npos);
}

TEST(FailureLog, UnwritableFolderGivesAnEmptyPath) {
    test::TempDir dir;
    const Error err = Error::make("x");
    FailureReport report{.Phase = "install",
                         .SourceRoot = "",
                         .SelectedTarget = "",
                         .ResolvedDataRoot = "",
                         .Err = &err,
                         .BackupFolder = "",
                         .Rollback = "see error"};
    // The missing parents are not created for the log; the write just fails.
    EXPECT_EQ(WriteFailureLog(dir / "missing/folder", report), "");
    test::writeFile(dir / "file", "not a folder");
    EXPECT_EQ(WriteFailureLog(dir / "file", report), "");
    // An empty backup folder stays an empty line.
    const std::string path = WriteFailureLog(dir.path(), report);
    EXPECT_NE(test::readFile(path).find("\nBackup folder: \nRollback: see error\n"), std::string::npos);
}

// Two failures in the same second: the second log gets a name of its own,
// and the first keeps its text.
TEST(FailureLog, ASecondFailureInTheSameSecondKeepsBothLogs) {
    test::TempDir dir;
    const Error first = Error::make("first failure"), second = Error::make("second failure");
    bool sameSecond = false;
    // Each round is checked whatever the clock did; a round whose two logs
    // fell into different seconds cannot show the suffix, so another is made.
    for (int round = 0; round < 20 && !sameSecond; ++round) {
        // A fresh folder for each round keeps the logs of earlier rounds from taking the plain
        // name.
        const std::string folder = dir / std::to_string(round);
        test::makeDirs(folder);
        // Stamps are taken on both sides of the two writes: if they are equal, both logs were
        // named within that second.
        const std::string stampBefore = logStamp(os::localNow().value());
        const std::string a = WriteFailureLog(folder, {"install", "", "", false, "", &first, "", "see error"});
        const std::string b = WriteFailureLog(folder, {"install", "", "", false, "", &second, "", "see error"});
        const std::string stampAfter = logStamp(os::localNow().value());
        ASSERT_NE(a, "");
        ASSERT_NE(b, "");
        EXPECT_NE(a, b);
        EXPECT_NE(test::readFile(a).find("Error: first failure\n"), std::string::npos);
        EXPECT_NE(test::readFile(b).find("Error: second failure\n"), std::string::npos);
        sameSecond = stampBefore == stampAfter;
        if (sameSecond) {
            // Four characters are the length of ".log", so "x_INSTALL_FAILED.log" becomes
            // "x_INSTALL_FAILED_2.log".
            EXPECT_EQ(b, a.substr(0, a.size() - 4) + "_2.log");
        }
    }
    // Without this, twenty rounds that all straddled a second would pass with the suffix never
    // checked.
    EXPECT_TRUE(sameSecond);
}

}  // namespace
}  // namespace qm
