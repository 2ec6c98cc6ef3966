// What a remove plans: this mod's entries and files out of a target, every
// other byte left, a first install's modinfo.json only when nothing else is
// beside it; and what stops it before anything is planned.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "base/path_lexical.h"
#include "core/game/target_resolution.h"
#include "core/json/json.h"
#include "core/operations/install_execution.h"
#include "core/operations/remove_plan.h"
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

// Builds remove plans for targets laid out in a temporary folder and checks what each plan lists,
// without carrying any of them out. The table test pairs a setup that shapes the data root with an
// expectation on the finished plan; one shared loop runs both and compares the files before and
// after planning. The three tests after it cover targets for which BuildRemovePlan must give an
// error instead of a plan. Each row and each test starts from a fixture or temporary folder of its
// own, so their order does not matter.
bool has(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Relative to the data root, the form in which a plan names files. It belongs to shrine 0, so
// cases that switch a shrine off or look for owned entries must use index 0 as well.
const std::string kOverlay(shrines[0].Overlay);
const std::string kMarker = markerTextureRel(markerNames[0]);

// Another mod's entity beside ours in the first shrine's overlay.
std::string withAnotherModsEntity(const std::string& installed) {
    // The text must be valid JSON with an "entities" array: both are used without a check.
    JsonValue doc = *parseJSONBytes(installed).value();
    // Appended to the existing array, so this mod's own entities stay beside the new one and a
    // plan has to tell them apart.
    doc.asObject()["entities"].asArray().push_back(
        JsonValue(JsonObject{{"type", "Entity"}, {"name", "othermod_lamp"}, {"id", int64_t{77}}}));
    return jsonBytes(doc).value();
}

struct Case {
    // Shown through SCOPED_TRACE, so a failure inside a lambda still tells which row it came from.
    const char* name;
    // Lays the target out below root (the data root of a first install into mods).
    std::function<void(test::InstallFixture&, const std::string& root)> setup;
    // An ASSERT in either lambda leaves only that lambda; the loop goes on with the same row.
    std::function<void(const RemovePlan&, test::InstallFixture&, const std::string& root)> expect;
};


using test::firstInstall;

TEST(RemovePlan, TakesOutThisModAndNothingElse) {
    const Case cases[] = {
        {"a target without this mod",
         [](test::InstallFixture&, const std::string& root) { test::writeFile(root + "/other.txt", "x"); },
         [](const RemovePlan& p, test::InstallFixture&, const std::string&) { EXPECT_FALSE(p.holdsThisMod()); }},
        {"a first install: every file goes, modinfo.json too",
         firstInstall,
         [](const RemovePlan& p, test::InstallFixture&, const std::string&) {
             // With nothing foreign in the target, the outputs are all removals: none needs
             // rewriting and none is kept. modinfo.json is counted apart because it lies in the
             // mod folder, above the data root.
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
             // Must be an ASSERT, since the lines below index Writes[0].
             ASSERT_EQ(p.Writes.size(), 1u);
             EXPECT_EQ(p.Writes[0].Rel, kOverlay);
             // Data is the overlay's full new content, so it can be parsed and searched like the
             // file it would replace.
             const JsonValue left = *parseJSONBytes(p.Writes[0].Data).value();
             EXPECT_FALSE(holdsOwned(left, shrines[0]));
             const JsonArray& entities = left.find("entities")->asArray();
             // An entity may have no name, so the pointer is tested before it is read.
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
             // Replaces the installed overlay whole: the path is still one of this mod's outputs,
             // but the content holds nothing of this mod.
             test::writeFile(f.under(root, kOverlay), R"({"entities": [{"name": "othermod_lamp"}]})");
         },
         [](const RemovePlan& p, test::InstallFixture&, const std::string&) {
             EXPECT_FALSE(has(p.Removals, kOverlay));
             // The overlay must be in neither list, as even a rewrite without changes would touch
             // another mod's file.
             EXPECT_TRUE(std::none_of(p.Writes.begin(), p.Writes.end(), [](const WriteOp& w) { return w.Rel == kOverlay; }));
         }},
        {"a hand-edited marker file is kept and named",
         [](test::InstallFixture& f, const std::string& root) {
             firstInstall(f, root);
             test::writeFile(f.under(root, kMarker), "edited by hand");
         },
         [](const RemovePlan& p, test::InstallFixture&, const std::string&) {
             // A path the install writes is not enough for removal: the bytes differ from the
             // installed ones, so the file is reported in Kept. As it stays in the mod's folder,
             // modinfo.json stays with it.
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
             // Two outputs were deleted in setup, the marker and the overlay, so the count is two
             // short. Unlike a kept file, an absent one does not hold modinfo.json back.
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
             // The foreign file changes nothing for this mod's own outputs, which all still go;
             // only modinfo.json depends on it.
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
             // The full count shows that switching a shrine off does not make its files drop out
             // of the plan.
             EXPECT_EQ(p.Removals.size(), allOutputPaths().size());
             EXPECT_EQ(p.ModFolderRemovals, std::vector<std::string>{std::string(kModInfoFile)});
         }},
        {"marker files someone changed, alone, are not this mod",
         [](test::InstallFixture& f, const std::string& root) { test::writeFile(f.under(root, kMarker), "edited by hand"); },
         [](const RemovePlan& p, test::InstallFixture&, const std::string&) {
             // Kept can name a file even where the target does not count as holding this mod.
             EXPECT_FALSE(p.holdsThisMod());
             EXPECT_EQ(p.Kept, std::vector<std::string>{kMarker});
         }},
        {"the game's own overlay, alone, is not this mod and stays",
         [](test::InstallFixture& f, const std::string& root) {
             JsonValue games = *parseJSONBytes(test::defaultOverlay(shrines[0])).value();
             // Takes this mod's entries out of the default overlay, so what is written has none
             // left to recognise.
             removeOwned(games, shrines[0]);
             test::writeFile(f.under(root, kOverlay), jsonBytes(games).value());
         },
         [](const RemovePlan& p, test::InstallFixture&, const std::string&) {
             EXPECT_FALSE(p.holdsThisMod());
             EXPECT_FALSE(has(p.Removals, kOverlay));
         }},
        {"a modinfo.json someone changed stays",
         [](test::InstallFixture& f, const std::string& root) {
             firstInstall(f, root);
             // The file still carries the mod's name, so a matching name alone must not get it
             // removed.
             test::writeFile(joinPath(modFolderOf(root), kModInfoFile, kNativeStyle), R"({"name":"Talvrin","savepath":"Talvrin/"})");
         },
         [](const RemovePlan& p, test::InstallFixture&, const std::string&) { EXPECT_TRUE(p.ModFolderRemovals.empty()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::InstallFixture f;
        const std::string root = ResolveTarget(f.mods(), true).value();
        c.setup(f, root);
        // Taken after setup, so that only changes made by planning can show up in the comparison
        // below.
        const test::Files before = test::InstallFixture::files(f.mods());
        auto plan = BuildRemovePlan(f.session, root);
        ASSERT_FALSE(plan.error()) << plan.error().message();
        c.expect(plan.value(), f, root);
        // Planning changes nothing.
        EXPECT_EQ(test::InstallFixture::files(f.mods()), before);
    }
}

TEST(RemovePlan, AnUnreadableOverlayStopsTheRemoveNamingIt) {
    test::InstallFixture f;
    const std::string root = ResolveTarget(f.mods(), true).value();
    firstInstall(f, root);
    test::writeFile(f.under(root, kOverlay), "{ not json");
    auto plan = BuildRemovePlan(f.session, root);
    ASSERT_TRUE(plan.error());
    // rfind from position 0 matches only at the start: the message must begin with the overlay's
    // relative path, while the parser's wording after it is left open.
    EXPECT_EQ(plan.error().message().rfind(kOverlay + ": ", 0), 0u) << plan.error().message();
}

// An overlay far larger than any of the game's (a sparse file of 100 GiB,
// no disk used) stops the remove naming it, before anything reads it whole.
TEST(RemovePlan, AnOverlayLargerThanItsLimitStopsTheRemoveNamingIt) {
    test::InstallFixture f;
    const std::string root = ResolveTarget(f.mods(), true).value();
    firstInstall(f, root);
    const std::string overlay = f.under(root, kOverlay);
    ASSERT_TRUE(test::makeSparseFile(overlay, test::kHundredGiB));
    auto plan = BuildRemovePlan(f.session, root);
    // The overlay is named twice, relative to the data root and then by full path. The limit is 64
    // MiB (64 * 1024 * 1024 = 67108864), which the sparse file exceeds 1600 times.
    EXPECT_EQ(plan.error().message(), kOverlay + ": " + overlay + ": file is larger than 67108864 bytes");
    EXPECT_FALSE(plan.ok());
}

// A player who unzipped the installer into the mod's own .mpq folder and
// names the mod folder: the payload is the data root, and stays.
TEST(RemovePlan, TheInstallersOwnPayloadAsTargetIsRefused) {
    // A plain temporary folder instead of InstallFixture, because here the payload itself has to
    // lie inside the mods folder.
    test::TempDir dir;
    const std::string mods = dir / "game/mods";
    const std::string installer = dir / "game/mods/Talvrin/Talvrin.mpq";
    test::writePayload(installer);
    auto session = ValidateSource(installer);
    ASSERT_FALSE(session.error()) << session.error().message();
    // The mod folder is named, not the .mpq folder inside it, so the clash with the source shows
    // only once the target is resolved to its data root.
    auto root = ResolveTarget(dir / "game/mods/Talvrin", false);
    ASSERT_FALSE(root.error()) << root.error().message();
    const test::Files before = test::InstallFixture::files(mods);
    auto plan = BuildRemovePlan(session.value(), root.value());
    EXPECT_EQ(plan.error().message(), "source and target must be different");
    // The payload lies below mods, so this comparison covers the installer's own files too.
    EXPECT_EQ(test::InstallFixture::files(mods), before);
}
}  // namespace
}  // namespace qm
