// A remove: what it plans (this mod's entries and files out of a target,
// every other byte left, a first install's modinfo.json only when nothing
// else is beside it), what it leaves, and its backup bringing the state
// before back.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "base/path_lexical.h"
#include "core/game/target_resolution.h"
#include "core/json/json.h"
#include "core/operations/install_execution.h"
#include "core/operations/remove_execution.h"
#include "core/operations/remove_plan.h"
#include "core/operations/restore.h"
#include "core/operations/backup_store.h"
#include "core/payload/catalogue.h"
#include "core/payload/mod_info.h"
#include "core/payload/overlay_merge.h"
#include "support/hostile_files.h"
#include "support/install_fixture.h"
#include "support/outcome_checks.h"
#include "support/payload_fixture.h"
#include "support/temp_dir.h"

namespace qm {
namespace {

bool has(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

const std::string kOverlay(shrines[0].Overlay);
const std::string kMarker = markerTextureRel(markerNames[0]);

// Another mod's entity beside ours in the first shrine's overlay.
std::string withAnotherModsEntity(const std::string& installed) {
    JsonValue doc = *parseJSONBytes(installed).value;
    doc.asObject()["entities"].asArray().push_back(
        JsonValue(JsonObject{{"type", "Entity"}, {"name", "othermod_lamp"}, {"id", int64_t{77}}}));
    return jsonBytes(doc).value;
}

struct Case {
    const char* name;
    // Lays the target out below root (the data root of a first install into mods).
    std::function<void(test::InstallFixture&, const std::string& root)> setup;
    std::function<void(const RemovePlan&, test::InstallFixture&, const std::string& root)> expect;
};

void firstInstall(test::InstallFixture& f, const std::string& root) {
    ASSERT_FALSE(ExecuteInstall(f.installer(), f.plan(root, test::allShrines(true, true), true)).err);
}

TEST(RemovePlan, TakesOutThisModAndNothingElse) {
    const Case cases[] = {
        {"a target without this mod",
         [](test::InstallFixture&, const std::string& root) { test::writeFile(root + "/other.txt", "x"); },
         [](const RemovePlan& p, test::InstallFixture&, const std::string&) { EXPECT_FALSE(p.holdsThisMod()); }},
        {"a first install: every file goes, modinfo.json too",
         firstInstall,
         [](const RemovePlan& p, test::InstallFixture&, const std::string&) {
             EXPECT_EQ(p.Removals.size(), allOutputPaths().size());
             EXPECT_TRUE(p.Writes.empty());
             EXPECT_TRUE(p.Kept.empty());
             EXPECT_EQ(p.ModFolderRemovals, std::vector<std::string>{std::string(kModInfoFile)});
         }},
        {"another mod's entity beside ours: only ours is taken out",
         [](test::InstallFixture& f, const std::string& root) {
             firstInstall(f, root);
             const std::string path = f.under(root, kOverlay);
             test::writeFile(path, withAnotherModsEntity(test::readFile(path)));
         },
         [](const RemovePlan& p, test::InstallFixture&, const std::string&) {
             ASSERT_EQ(p.Writes.size(), 1u);
             EXPECT_EQ(p.Writes[0].Rel, kOverlay);
             const JsonValue left = *parseJSONBytes(p.Writes[0].Data).value;
             EXPECT_FALSE(holdsOwned(left, shrines[0]));
             const JsonArray& entities = left.find("entities")->asArray();
             EXPECT_TRUE(std::any_of(entities.begin(), entities.end(), [](const JsonValue& e) {
                 return e.find("name") != nullptr && textForm(*e.find("name")) == "othermod_lamp";
             }));
             EXPECT_FALSE(has(p.Removals, kOverlay));
             // Something of the mod's folder stays: its modinfo.json stays too.
             EXPECT_TRUE(p.ModFolderRemovals.empty());
         }},
        {"an overlay of another mod alone is not touched",
         [](test::InstallFixture& f, const std::string& root) {
             firstInstall(f, root);
             test::writeFile(f.under(root, kOverlay), R"({"entities": [{"name": "othermod_lamp"}]})");
         },
         [](const RemovePlan& p, test::InstallFixture&, const std::string&) {
             EXPECT_FALSE(has(p.Removals, kOverlay));
             EXPECT_TRUE(std::none_of(p.Writes.begin(), p.Writes.end(), [](const WriteOp& w) { return w.Rel == kOverlay; }));
         }},
        {"a hand-edited marker file is kept and named",
         [](test::InstallFixture& f, const std::string& root) {
             firstInstall(f, root);
             test::writeFile(f.under(root, kMarker), "edited by hand");
         },
         [](const RemovePlan& p, test::InstallFixture&, const std::string&) {
             EXPECT_EQ(p.Kept, std::vector<std::string>{kMarker});
             EXPECT_FALSE(has(p.Removals, kMarker));
             EXPECT_TRUE(p.ModFolderRemovals.empty());
         }},
        {"absent files plan nothing",
         [](test::InstallFixture& f, const std::string& root) {
             firstInstall(f, root);
             test::removeTree(f.under(root, kMarker));
             test::removeTree(f.under(root, kOverlay));
         },
         [](const RemovePlan& p, test::InstallFixture&, const std::string&) {
             EXPECT_EQ(p.Removals.size(), allOutputPaths().size() - 2);
             EXPECT_FALSE(has(p.Removals, kMarker));
             EXPECT_FALSE(has(p.Removals, kOverlay));
             EXPECT_EQ(p.ModFolderRemovals.size(), 1u);
         }},
        {"a first-install folder holding another file keeps modinfo.json",
         [](test::InstallFixture& f, const std::string& root) {
             firstInstall(f, root);
             test::writeFile(f.under(root, "hd/global/another_mod.json"), "{}");
         },
         [](const RemovePlan& p, test::InstallFixture&, const std::string&) {
             EXPECT_EQ(p.Removals.size(), allOutputPaths().size());
             EXPECT_TRUE(p.ModFolderRemovals.empty());
         }},
        {"a first install with a shrine off: its overlay, the payload's copy, goes with the rest",
         [](test::InstallFixture& f, const std::string& root) {
             ShrineOptions options = test::allShrines(true, false);
             options.Enabled[0] = false;
             ASSERT_FALSE(ExecuteInstall(f.installer(), f.plan(root, options, true)).err);
         },
         [](const RemovePlan& p, test::InstallFixture&, const std::string&) {
             EXPECT_TRUE(has(p.Removals, kOverlay));
             EXPECT_EQ(p.Removals.size(), allOutputPaths().size());
             EXPECT_EQ(p.ModFolderRemovals, std::vector<std::string>{std::string(kModInfoFile)});
         }},
        {"marker files someone changed, alone, are not this mod",
         [](test::InstallFixture& f, const std::string& root) { test::writeFile(f.under(root, kMarker), "edited by hand"); },
         [](const RemovePlan& p, test::InstallFixture&, const std::string&) {
             EXPECT_FALSE(p.holdsThisMod());
             EXPECT_EQ(p.Kept, std::vector<std::string>{kMarker});
         }},
        {"the game's own overlay, alone, is not this mod and stays",
         [](test::InstallFixture& f, const std::string& root) {
             JsonValue games = *parseJSONBytes(test::defaultOverlay(shrines[0])).value;
             removeOwned(games, shrines[0]);
             test::writeFile(f.under(root, kOverlay), jsonBytes(games).value);
         },
         [](const RemovePlan& p, test::InstallFixture&, const std::string&) {
             EXPECT_FALSE(p.holdsThisMod());
             EXPECT_FALSE(has(p.Removals, kOverlay));
         }},
        {"a modinfo.json someone changed stays",
         [](test::InstallFixture& f, const std::string& root) {
             firstInstall(f, root);
             test::writeFile(joinPath(modFolderOf(root), kModInfoFile, kNativeStyle), R"({"name":"Talvrin","savepath":"Talvrin/"})");
         },
         [](const RemovePlan& p, test::InstallFixture&, const std::string&) { EXPECT_TRUE(p.ModFolderRemovals.empty()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::InstallFixture f;
        const std::string root = ResolveTarget(f.mods(), true).value;
        c.setup(f, root);
        const test::Files before = test::InstallFixture::files(f.mods());
        auto plan = BuildRemovePlan(f.session, root);
        ASSERT_FALSE(plan.err) << plan.err.message();
        c.expect(plan.value, f, root);
        // Planning changes nothing.
        EXPECT_EQ(test::InstallFixture::files(f.mods()), before);
    }
}

TEST(RemovePlan, AnUnreadableOverlayStopsTheRemoveNamingIt) {
    test::InstallFixture f;
    const std::string root = ResolveTarget(f.mods(), true).value;
    firstInstall(f, root);
    test::writeFile(f.under(root, kOverlay), "{ not json");
    auto plan = BuildRemovePlan(f.session, root);
    ASSERT_TRUE(plan.err);
    EXPECT_EQ(plan.err.message().rfind(kOverlay + ": ", 0), 0u) << plan.err.message();
}

// An overlay far larger than any of the game's (a sparse file of 100 GiB,
// no disk used) stops the remove naming it, before anything reads it whole.
TEST(RemovePlan, AnOverlayLargerThanItsLimitStopsTheRemoveNamingIt) {
    test::InstallFixture f;
    const std::string root = ResolveTarget(f.mods(), true).value;
    firstInstall(f, root);
    const std::string overlay = f.under(root, kOverlay);
    ASSERT_TRUE(test::makeSparseFile(overlay, test::kHundredGiB));
    auto plan = BuildRemovePlan(f.session, root);
    EXPECT_EQ(plan.err.message(), kOverlay + ": " + overlay + ": file is larger than 67108864 bytes");
    EXPECT_TRUE(plan.value.Removals.empty());
    EXPECT_TRUE(plan.value.Writes.empty());
}

// A player who unzipped the installer into the mod's own .mpq folder and
// names the mod folder: the payload is the data root, and stays.
TEST(RemovePlan, TheInstallersOwnPayloadAsTargetIsRefused) {
    test::TempDir dir;
    const std::string mods = dir / "game/mods";
    const std::string installer = dir / "game/mods/Talvrin/Talvrin.mpq";
    test::writePayload(installer);
    auto session = ValidateSource(installer);
    ASSERT_FALSE(session.err) << session.err.message();
    auto root = ResolveTarget(dir / "game/mods/Talvrin", false);
    ASSERT_FALSE(root.err) << root.err.message();
    const test::Files before = test::InstallFixture::files(mods);
    auto plan = BuildRemovePlan(session.value, root.value);
    EXPECT_EQ(plan.err.message(), "source and target must be different");
    EXPECT_EQ(test::InstallFixture::files(mods), before);
}

RemovePlan planRemove(test::InstallFixture& f, const std::string& root) {
    auto plan = BuildRemovePlan(f.session, root);
    EXPECT_FALSE(plan.err) << plan.err.message();
    return plan.value;
}

TEST(Remove, AFirstInstallRemovedLeavesTheModsFolderAsBeforeAndItsBackupBringsItBack) {
    test::InstallFixture f;
    const std::string root = ResolveTarget(f.mods(), true).value;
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
    ASSERT_FALSE(listed.err);
    ASSERT_FALSE(listed.value.empty());
    EXPECT_EQ(listed.value.front().Folder, r.BackupFolder);
    EXPECT_EQ(listed.value.front().Manifest.Kind, kKindBeforeRemove);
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
        const std::string root = ResolveTarget(f.mods(), true).value;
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
    const std::string root = ResolveTarget(elsewhere, true).value;
    ShrineOptions options = test::allShrines(true, false);
    options.Enabled[0] = false;
    ASSERT_FALSE(ExecuteInstall(f.installer(), f.plan(root, options, true)).err);
    const RemoveResult r = ExecuteRemove(f.installer(), planRemove(f, root));
    ASSERT_FALSE(r.err) << r.err.message();
    EXPECT_EQ(image(elsewhere), before);
}

TEST(Remove, AnotherModsEntriesAndFilesStayAsTheyWere) {
    test::InstallFixture f;
    const std::string root = ResolveTarget(f.mods(), true).value;
    // Another mod's overlay and a file of its own, there before this mod.
    const std::string theirs = R"({"entities": [{"type": "Entity", "name": "othermod_lamp", "id": 77}], "dependencies": {"particles": [{"path": "data/hd/other/lamp.particles"}]}})";
    test::writeFile(f.under(root, kOverlay), theirs);
    test::writeFile(f.under(root, "hd/other/lamp.particles"), "their lamp");
    test::writeFile(joinPath(modFolderOf(root), kModInfoFile, kNativeStyle), R"({"name":"Talvrin","savepath":"Talvrin/"})");
    const test::Files before = test::InstallFixture::files(f.mods());
    ASSERT_FALSE(ExecuteInstall(f.installer(), f.plan(root, test::allShrines(true, true), true)).err);

    const RemoveResult r = ExecuteRemove(f.installer(), planRemove(f, root));
    ASSERT_FALSE(r.err) << r.err.message();
    EXPECT_FALSE(r.ModFolderRemoved);
    test::Files after = test::InstallFixture::files(f.mods());
    // Their overlay is written again by the canonical writer: the same JSON value.
    const std::string overlayKey = "Talvrin/Talvrin.mpq/data/" + kOverlay;
    ASSERT_TRUE(after.contains(overlayKey));
    EXPECT_EQ(parseJSONBytes(after.at(overlayKey)).value, parseJSONBytes(theirs).value);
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
        const std::string root = ResolveTarget(f.mods(), true).value;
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
