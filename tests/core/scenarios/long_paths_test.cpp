// A game folder deeper than MAX_PATH, as a long library path and a long mod
// folder name make it: install, back up and restore work there too, without
// the system's long-path setting, which is off by default.
#include <gtest/gtest.h>

#include "core/operations/backup_store.h"
#include "core/operations/install_execution.h"
#include "core/operations/restore.h"
#include "core/game/target_resolution.h"
#include "support/install_fixture.h"

namespace qm {
namespace {

TEST(LongPaths, InstallBackupAndRestoreDeeperThanMaxPath) {
    test::InstallFixture f;
    std::string deep = f.dir / "game";
    while (deep.size() < 300) deep += "\\깊은 라이브러리 폴더 0123456789";
    const std::string mods = deep + "\\mods";
    const std::string installer = deep + "\\설치기";
    test::makeDirs(mods);
    auto root = ResolveTarget(mods, true);
    ASSERT_FALSE(root.error()) << root.error().message();
    ASSERT_GT(root.value().size(), 260u);

    InstallResult first = ExecuteInstall(installer, f.plan(root.value(), test::allShrines(true, true), true));
    ASSERT_FALSE(first.err) << first.err.message();
    const auto afterFirst = f.files(root.value());
    EXPECT_EQ(afterFirst.size(), 50u);

    InstallResult second = ExecuteInstall(installer, f.plan(root.value(), test::allShrines(true, false)));
    ASSERT_FALSE(second.err) << second.err.message();
    EXPECT_NE(f.files(root.value()), afterFirst);
    auto listed = ListBackups(installer);
    ASSERT_FALSE(listed.error()) << listed.error().message();
    EXPECT_EQ(listed.value().size(), 2u);

    RestoreResult back = RestoreBackup(installer, root.value(), second.BackupFolder);
    ASSERT_FALSE(back.err) << back.err.message();
    EXPECT_EQ(f.files(root.value()), afterFirst);
}

}  // namespace
}  // namespace qm
