/*
 * Checks the log written after a failed install: WriteFailureLog turns a FailureReport into a text
 * file in the given folder and returns its path, or an empty string when it cannot write. Each
 * test works in its own temporary folder.
 */
#include <gtest/gtest.h>

#include <regex>

#include "core/failure_log.h"
#include "support/temp_dir.h"

namespace qm {
namespace {

TEST(FailureLog, WritesTheElevenLinesUnderATimeStampedName) {
    test::TempDir dir;
    const Error err = errorf("install failed and was rolled back: %w", Error::make("disk full"));
    // The report keeps only a pointer to err, so err must live until the log is written. The
    // spaces around the target are deliberate: the log has to show the selected path untrimmed,
    // which puts three spaces after its label.
    FailureReport report{"install", "C:\\Games\\Installer", "  D:\\mods ", true, "D:\\mods\\Talvrin\\Talvrin.mpq\\data",
                         &err, "C:\\Games\\Installer\\backups\\x_BeforeInstall", "see error"};
    const std::string path = WriteFailureLog(dir.path(), report);
    ASSERT_NE(path, "");
    const std::string name = path.substr(path.find_last_of("\\/") + 1);
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(\d{8}_\d{6}_INSTALL_FAILED\.log)"))) << name;
    EXPECT_EQ(path.substr(0, dir.path().size()), dir.path());

    const std::string text = test::readFile(path);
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
        "Rollback: see error\n");
    // The pattern must match the whole text, so an extra line, another order or a missing last
    // line break fails too.
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
    // The stamp in the name and the Time line come from the same clock.
    EXPECT_EQ(name.substr(0, 4), text.substr(text.find("Time: ") + 6, 4));
}

TEST(FailureLog, UnwritableFolderGivesAnEmptyPath) {
    test::TempDir dir;
    const Error err = Error::make("x");
    FailureReport report{"install", "", "", false, "", &err, "", "see error"};
    // The missing folder is not created for the log.
    EXPECT_EQ(WriteFailureLog(dir / "missing/folder", report), "");
    test::writeFile(dir / "file", "not a folder");
    EXPECT_EQ(WriteFailureLog(dir / "file", report), "");
    // An empty backup folder stays an empty line.
    const std::string path = WriteFailureLog(dir.path(), report);
    // The search includes the line breaks on both sides, so it proves that the label stands alone
    // on its line, with its trailing space and no placeholder.
    EXPECT_NE(test::readFile(path).find("\nBackup folder: \nRollback: see error\n"), std::string::npos);
}

}  // namespace
}  // namespace qm
