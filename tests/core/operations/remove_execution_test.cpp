// A remove carried out: what it leaves (the mods folder as before a first
// install, another mod's entries and files as they were), and its backup
// bringing the state before back.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/path_lexical.h"
#include "core/game/target_resolution.h"
#include "core/json/json.h"
#include "core/operations/backup_store.h"
#include "core/operations/install_execution.h"
#include "core/operations/remove_execution.h"
#include "core/operations/remove_plan.h"
#include "core/operations/restore.h"
#include "core/payload/catalogue.h"
#include "core/payload/mod_info.h"
#include "support/install_fixture.h"
#include "support/outcome_checks.h"
#include "support/temp_dir.h"

namespace qm {
namespace {

using test::firstInstall;

const std::string kRemovedOverlay(shrines[0].Overlay);

RemovePlan planRemove(test::InstallFixture& f, const std::string& root) {
    auto plan = BuildRemovePlan(f.session, root);
    EXPECT_FALSE(plan.error()) << plan.error().message();
    return plan.value();
}

TEST(Remove, AFirstInstallRemovedLeavesTheModsFolderAsBeforeAndItsBackupBringsItBack) {
    test::InstallFixture f;
    const std::string root = ResolveTarget(f.mods(), true).value();
    const std::string modFolder = f.dir / "game/mods/Talvrin";
    const test::Files empty = test::InstallFixture::files(f.mods());
    firstInstall(f, root);
    const test::Files installed = test::InstallFixture::files(f.mods());

    const RemoveResult r = ExecuteRemove(f.installer(), planRemove(f, root));
    ASSERT_FALSE(r.err) << r.err.message();
    EXPECT_EQ(test::InstallFixture::files(f.mods()), empty);
    EXPECT_TRUE(r.ModFolderRemoved);
    EXPECT_FALSE(test::exists(modFolder));
    EXPECT_TRUE(test::exists(f.mods()));

    auto listed = ListBackups(f.installer());
    ASSERT_FALSE(listed.error());
    ASSERT_FALSE(listed.value().empty());
    EXPECT_EQ(listed.value().front().Folder, r.BackupFolder);
    EXPECT_EQ(listed.value().front().Manifest.Kind, kKindBeforeRemove);
    const RestoreResult back = RestoreBackup(f.installer(), root, r.BackupFolder);
    ASSERT_FALSE(back.err) << back.err.message();
    EXPECT_EQ(test::InstallFixture::files(f.mods()), installed);
}

// Every file and every folder below mods, as found.
std::pair<std::vector<std::string>, std::vector<std::pair<std::string, std::string>>> image(const std::string& folder) {
    test::FolderImage seen = test::captureFolder(folder);
    std::sort(seen.folders.begin(), seen.folders.end());
    std::sort(seen.files.begin(), seen.files.end());
    return {seen.folders, seen.files};
}

// Whatever the player ticked at the first install, a remove gives the
// game's mods folder back exactly as it was, folder for folder.
TEST(Remove, AFirstInstallOfAnyChoicesRemovedLeavesTheModsFolderAsBefore) {
    struct Mix {
        const char* name;
        ShrineOptions options;
    };
    std::vector<Mix> mixes = {{"every shrine, with values", test::allShrines(true, true)},
                              {"every shrine, no values", test::allShrines(true, false)},
                              {"no shrine at all", test::allShrines(false, false)}};
    Mix firstOff{"the first shrine off", test::allShrines(true, true)};
    firstOff.options.Enabled[0] = false;
    mixes.push_back(firstOff);
    Mix alternate{"every other shrine, values on every third", {}};
    for (size_t i = 0; i < kShrineCount; ++i) {
        alternate.options.Enabled[i] = i % 2 == 0;
        alternate.options.ShowBonus[i] = i % 3 == 0;
    }
    mixes.push_back(alternate);
    Mix one{"one shrine, its value on", test::allShrines(false, false)};
    one.options.Enabled[kShrineCount - 1] = one.options.ShowBonus[kShrineCount - 1] = true;
    mixes.push_back(one);

    for (const Mix& m : mixes) {
        SCOPED_TRACE(m.name);
        test::InstallFixture f;
        test::writeFile(f.mods() + "/OtherMod/OtherMod.mpq/modinfo.json", R"({"name":"OtherMod"})");
        const auto before = image(f.mods());
        const std::string root = ResolveTarget(f.mods(), true).value();
        ASSERT_FALSE(ExecuteInstall(f.installer(), f.plan(root, m.options, true)).err);
        const RemoveResult r = ExecuteRemove(f.installer(), planRemove(f, root));
        ASSERT_FALSE(r.err) << r.err.message();
        EXPECT_TRUE(r.ModFolderRemoved);
        EXPECT_EQ(image(f.mods()), before);
    }
}

// A first install outside any game's mods folder makes the folders up to
// the one holding its .mpq folder; a remove takes them all, and no more.
TEST(Remove, AFirstInstallOutsideAGameLeavesNoneOfTheFoldersItMade) {
    test::InstallFixture f;
    const std::string elsewhere = f.dir / "elsewhere";
    test::writeFile(elsewhere + "/notes.txt", "the player's");
    const auto before = image(elsewhere);
    const std::string root = ResolveTarget(elsewhere, true).value();
    ShrineOptions options = test::allShrines(true, false);
    options.Enabled[0] = false;
    ASSERT_FALSE(ExecuteInstall(f.installer(), f.plan(root, options, true)).err);
    const RemoveResult r = ExecuteRemove(f.installer(), planRemove(f, root));
    ASSERT_FALSE(r.err) << r.err.message();
    EXPECT_EQ(image(elsewhere), before);
}

TEST(Remove, AnotherModsEntriesAndFilesStayAsTheyWere) {
    test::InstallFixture f;
    const std::string root = ResolveTarget(f.mods(), true).value();
    // Another mod's overlay and a file of its own, there before this mod.
    const std::string theirs = R"({"entities": [{"type": "Entity", "name": "othermod_lamp", "id": 77}], "dependencies": {"particles": [{"path": "data/hd/other/lamp.particles"}]}})";
    test::writeFile(f.under(root, kRemovedOverlay), theirs);
    test::writeFile(f.under(root, "hd/other/lamp.particles"), "their lamp");
    test::writeFile(joinPath(modFolderOf(root), kModInfoFile, kNativeStyle), R"({"name":"Talvrin","savepath":"Talvrin/"})");
    const test::Files before = test::InstallFixture::files(f.mods());
    ASSERT_FALSE(ExecuteInstall(f.installer(), f.plan(root, test::allShrines(true, true), true)).err);

    const RemoveResult r = ExecuteRemove(f.installer(), planRemove(f, root));
    ASSERT_FALSE(r.err) << r.err.message();
    EXPECT_FALSE(r.ModFolderRemoved);
    test::Files after = test::InstallFixture::files(f.mods());
    // Their overlay is written again by the canonical writer: the same JSON value.
    const std::string overlayKey = "Talvrin/Talvrin.mpq/data/" + kRemovedOverlay;
    ASSERT_TRUE(after.contains(overlayKey));
    EXPECT_EQ(parseJSONBytes(after.at(overlayKey)).value(), parseJSONBytes(theirs).value());
    after[overlayKey] = theirs;
    EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

// A restore makes a missing target again only for the remove that took it
// away, and only inside the game's mods folder that held it.
TEST(Remove, OnlyItsOwnBackupMakesAMissingTargetAgain) {
    struct MissingCase {
        const char* name;
        bool fromRemove;  // restore the BeforeRemove backup, else the BeforeInstall one
        bool modsGone;
        const char* error;  // empty: restored
    } cases[] = {
        {"the remove's backup, the mods folder there", true, false, ""},
        {"the remove's backup, the mods folder gone too", true, true, "game mods folder of the removed target does not exist"},
        {"the install's backup of a target gone", false, false, "target folder does not exist"},
    };
    for (const MissingCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::InstallFixture f;
        const std::string root = ResolveTarget(f.mods(), true).value();
        const InstallResult installed = ExecuteInstall(f.installer(), f.plan(root, test::allShrines(true, true), true));
        ASSERT_FALSE(installed.err);
        const RemoveResult removed = ExecuteRemove(f.installer(), planRemove(f, root));
        ASSERT_FALSE(removed.err) << removed.err.message();
        ASSERT_TRUE(removed.ModFolderRemoved);
        if (c.modsGone) test::removeTree(f.mods());
        const test::Files before = test::InstallFixture::files(f.dir.path());
        const RestoreResult r =
            RestoreBackup(f.installer(), root, c.fromRemove ? removed.BackupFolder : installed.BackupFolder);
        if (*c.error == '\0') {
            EXPECT_FALSE(r.err) << r.err.message();
            EXPECT_TRUE(test::exists(root));
            continue;
        }
        EXPECT_EQ(r.err.message(), c.error);
        EXPECT_EQ(test::InstallFixture::files(f.dir.path()), before);
        EXPECT_FALSE(test::exists(modFolderOf(root)));
    }
}

}  // namespace
}  // namespace qm
