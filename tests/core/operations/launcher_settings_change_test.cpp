// A launcher's settings file changed on request: a copy first, the one value
// after; refused when the file changed since it was read; and whatever call
// of the seam fails (before its effect or after it), the file holds its old
// bytes after a failure and its new ones after a success, and a copy that
// exists is the old bytes.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/operations/launcher_settings_change.h"
#include "platform/fault_injection.h"
#include "support/install_fixture.h"
#include "support/outcome_checks.h"
#include "support/temp_dir.h"

namespace qm {
namespace {

const std::string kBefore = "{\n  \"Games\": {\"osi\": {\"AdditionalLaunchArguments\": \"-ns\"}},\n  \"Client\": {}\n}\n";
const std::string kAfter = "{\n  \"Games\": {\"osi\": {\"AdditionalLaunchArguments\": \"-ns -mod Talvrin\"}},\n  \"Client\": {}\n}\n";

struct Settings {
    test::TempDir dir;
    std::string installer = dir / "installer";
    std::string file = dir / "appdata/Battle.net/Battle.net.config";
    Settings() {
        test::makeDirs(installer);
        test::writeFile(file, kBefore);
    }
    LauncherSettingsChange change(std::string read = "-ns") const {
        return {Launcher::BattleNet, file, std::move(read), "-ns -mod Talvrin"};
    }
    // Every copy in backups, by path.
    test::Files copies() const { return test::InstallFixture::files(installer); }
};

TEST(LauncherSettingsChange, ACopyFirstThenTheOneValue) {
    Settings s;
    auto copy = ChangeLauncherSettings(s.installer, s.change());
    ASSERT_FALSE(copy.error()) << copy.error().message();
    EXPECT_EQ(test::readFile(s.file), kAfter);
    EXPECT_EQ(test::readFile(copy.value()), kBefore);
    EXPECT_NE(copy.value().find(std::string(kLauncherSettingsCopyKind)), std::string::npos) << copy.value();

    // A file changed since the player was asked is not changed.
    Settings t;
    auto refused = ChangeLauncherSettings(t.installer, t.change("-other"));
    EXPECT_EQ(refused.error().message(), "launcher settings changed since they were read; press again");
    EXPECT_EQ(test::readFile(t.file), kBefore);
    EXPECT_TRUE(t.copies().empty());
}

TEST(LauncherSettingsChange, EveryFailedCallLeavesTheOldBytesOrTheNew) {
    uint64_t total = 0;
    {
        Settings s;
        os::fault::reset();
        ASSERT_FALSE(ChangeLauncherSettings(s.installer, s.change()).error());
        total = os::fault::calls(os::Op::Any);
        os::fault::reset();
    }
    ASSERT_GT(total, 5u);
    int failed = 0;
    for (int after = 0; after < 2; ++after) {
        for (uint64_t n = 1; n <= total; ++n) {
            Settings s;
            os::fault::reset();
            const Error injected = Error::make("injected I/O error");
            if (after == 0) {
                os::fault::failCall(os::Op::Any, n, injected);
            } else {
                os::fault::failAfterEffect(os::Op::Rename, n, injected);
                os::fault::failAfterEffect(os::Op::Write, n, injected);
            }
            auto copy = ChangeLauncherSettings(s.installer, s.change());
            os::fault::reset();
            const std::string now = test::readFile(s.file);
            // A failure is told as "the file is as it was": it must be.
            EXPECT_EQ(now, copy.error() ? kBefore : kAfter) << "call " << n << (after ? " after its effect" : "");
            if (copy.error()) ++failed;
            for (const auto& [rel, bytes] : s.copies()) {
                if (rel.find(".tlv_installer_") != std::string::npos) continue;  // a leftover, judged like any
                EXPECT_EQ(bytes, kBefore) << rel << ", call " << n;
            }
        }
    }
    EXPECT_GT(failed, 0);
}

// A rename that took effect and then reported a failure, as a disk or a
// share may, is swept alone: no other fault of the same number comes first.
TEST(LauncherSettingsChange, EveryRenameFailedAfterItsEffectLeavesTheOldBytesOrTheNew) {
    uint64_t renames = 0;
    {
        Settings s;
        os::fault::reset();
        ASSERT_FALSE(ChangeLauncherSettings(s.installer, s.change()).error());
        renames = os::fault::calls(os::Op::Rename);
        os::fault::reset();
    }
    ASSERT_GE(renames, 2u);  // the copy's and the settings file's
    int failed = 0;
    for (uint64_t n = 1; n <= renames + 1; ++n) {
        Settings s;
        os::fault::reset();
        os::fault::failAfterEffect(os::Op::Rename, n, Error::make("injected I/O error"));
        auto copy = ChangeLauncherSettings(s.installer, s.change());
        os::fault::reset();
        EXPECT_EQ(test::readFile(s.file), copy.error() ? kBefore : kAfter) << "rename " << n << ": " << copy.error().message();
        EXPECT_FALSE(test::exists(s.file + ".tlv_installer_tmp")) << "rename " << n;
        EXPECT_FALSE(test::exists(s.file + ".tlv_installer_old")) << "rename " << n;
        for (const auto& [rel, bytes] : s.copies()) {
            if (rel.find(".tlv_installer_") != std::string::npos) continue;
            EXPECT_EQ(bytes, kBefore) << rel << ", rename " << n;
        }
        if (copy.error()) ++failed;
    }
    EXPECT_EQ(failed, static_cast<int>(renames));
}

// A change cut off leaves its temporary file beside the settings; the next
// change removes it rather than refusing. Under that name a link is refused,
// never followed or removed, and the file stays as it was.
TEST(LauncherSettingsChange, ALeftoverTemporaryFileBesideTheSettingsIsRemovedByTheNextChange) {
    Settings s;
    test::writeFile(s.file + ".tlv_installer_tmp", "half of a change");
    auto copy = ChangeLauncherSettings(s.installer, s.change());
    ASSERT_FALSE(copy.error()) << copy.error().message();
    EXPECT_EQ(test::readFile(s.file), kAfter);
    EXPECT_EQ(test::readFile(copy.value()), kBefore);
    EXPECT_FALSE(test::exists(s.file + ".tlv_installer_tmp"));

    Settings t;
    test::writeFile(t.dir / "bait.txt", "bait");
    if (!test::makeFileLink(t.dir / "bait.txt", t.file + ".tlv_installer_tmp")) {
        GTEST_SKIP() << "this system does not let the test create links";
    }
    auto refused = ChangeLauncherSettings(t.installer, t.change());
    EXPECT_TRUE(refused.error().contains("reparse point is not allowed")) << refused.error().message();
    EXPECT_EQ(test::readFile(t.file), kBefore);
    EXPECT_TRUE(test::exists(t.file + ".tlv_installer_tmp"));
    EXPECT_EQ(test::readFile(t.dir / "bait.txt"), "bait");
}

}  // namespace
}  // namespace qm
