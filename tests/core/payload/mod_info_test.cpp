// The game's modinfo.json beside a first install's data root: planned,
// backed up, written and removed again like every other installed file.
#include <gtest/gtest.h>

#include <functional>

#include "base/path_lexical.h"
#include "core/operations/backup_store.h"
#include "core/operations/install_execution.h"
#include "core/json/json.h"
#include "core/payload/mod_info.h"
#include "core/operations/restore.h"
#include "core/game/target_resolution.h"
#include "support/install_fixture.h"

namespace qm {
namespace {

// A modinfo.json holds a name and a save path: a few dozen bytes.
constexpr uint64_t kModInfoReadLimit = 4096;

// Resolves the target root before each test. The tests then take that root through plan,
// ExecuteInstall and RestoreBackup, with the backups kept under installer().
class ModInfo : public ::testing::Test, public test::InstallFixture {
protected:
    void SetUp() override {
        auto resolved = ResolveTarget(mods(), true);
        // A fatal failure in SetUp keeps the test body from running, so no test works with an
        // empty root.
        ASSERT_FALSE(resolved.error()) << resolved.error().message();
        root = resolved.value();
    }
    std::string modInfoPath() const { return joinPath(modFolderOf(root), kModInfoFile, kNativeStyle); }
    std::string root;
};

TEST_F(ModInfo, FirstInstallWritesItAndRestoringItsBackupRemovesIt) {
    const InstallPlan planned = plan(root, test::allShrines(true, true), true);
    ASSERT_EQ(planned.ModFolderWrites.size(), 1u);
    InstallResult r = ExecuteInstall(installer(), planned);
    ASSERT_FALSE(r.err) << r.err.message();

    auto doc = parseJSONFile(modInfoPath(), kModInfoReadLimit);
    ASSERT_FALSE(doc.error()) << doc.error().message();
    // The parsed value is optional, so it is tested before the lines below dereference it.
    ASSERT_TRUE(doc.value() && doc.value()->isObject());
    // The lookups below would not notice an extra member; the size does.
    EXPECT_EQ(doc.value()->asObject().size(), 2u);
    EXPECT_EQ(*doc.value()->find("name"), JsonValue(std::string("Talvrin")));
    EXPECT_EQ(*doc.value()->find("savepath"), JsonValue(std::string("../")));

    // The backup records it apart from the data root's fifty paths.
    auto listed = ListBackups(installer());
    ASSERT_EQ(listed.value().size(), 1u);
    const BackupManifest& m = listed.value()[0].Manifest;
    EXPECT_EQ(m.Entries.size(), 50u);
    ASSERT_EQ(m.ModFolderEntries.size(), 1u);
    EXPECT_EQ(m.ModFolderEntries[0].Path, "modinfo.json");
    // No file was there before, so the entry records its absence and there is no copy to put back.
    // Restoring that state means deleting the file.
    EXPECT_FALSE(m.ModFolderEntries[0].Existed);

    RestoreResult back = RestoreBackup(installer(), root, r.BackupFolder);
    ASSERT_FALSE(back.err) << back.err.message();
    EXPECT_FALSE(test::exists(modInfoPath()));
    // The data files were new as well, so undoing the install leaves none of them.
    EXPECT_TRUE(files(root).empty());

    // The restore's own backup holds it, so the restore can be undone too.
    RestoreResult undo = RestoreBackup(installer(), root, back.BackupFolder);
    ASSERT_FALSE(undo.err) << undo.err.message();
    // Compares bytes, not parsed JSON: install, restore and undo together have to give back
    // exactly what was planned.
    EXPECT_EQ(test::readFile(modInfoPath()), planned.ModFolderWrites[0].Data);
}

TEST_F(ModInfo, NeverWrittenOverAnExistingFileNorOutsideAModFolder) {
    // The file has to exist before plan runs, because planning decides whether a write for it is
    // added.
    test::writeFile(modInfoPath(), "{\"name\": \"Mine\"}");
    const InstallPlan planned = plan(root, test::allShrines(true, true), true);
    EXPECT_TRUE(planned.ModFolderWrites.empty());
    // The install itself still succeeds; only the write beside the data root is left out.
    ASSERT_FALSE(ExecuteInstall(installer(), planned).err);
    EXPECT_EQ(test::readFile(modInfoPath()), "{\"name\": \"Mine\"}");
    // With no entry in the manifest, restoring this backup has no record that would make it touch
    // the user's file.
    EXPECT_TRUE(ListBackups(installer()).value()[0].Manifest.ModFolderEntries.empty());

    // Normal mode plans none.
    test::removeTree(modInfoPath());
    // The file is gone again, so the empty list now comes from leaving out the third argument and
    // not from a file in the way.
    EXPECT_TRUE(plan(root, test::allShrines(true, true)).ModFolderWrites.empty());
}

TEST_F(ModInfo, OneAppearingAfterPlanningStopsTheInstall) {
    // Planned while the file is absent, so the plan contains a write for it. The file created next
    // makes that plan outdated.
    const InstallPlan planned = plan(root, test::allShrines(true, true), true);
    test::writeFile(modInfoPath(), "{}");
    InstallResult r = ExecuteInstall(installer(), planned);
    EXPECT_EQ(r.err.message(), "target changed after preflight; installation stopped");
    // The stop leaves no data file behind, so the target is not half installed.
    EXPECT_TRUE(files(root).empty());
    EXPECT_EQ(test::readFile(modInfoPath()), "{}");
}

// A manifest with mod-folder entries stays valid for a reader that does not
// know their key, and the entries themselves are held to the one file they
// may name.
TEST_F(ModInfo, ManifestEntriesAreReadStrictly) {
    // A change edits the manifest text, which the loop writes back, or a file in the backup folder
    // directly.
    struct Case {
        const char* name;
        std::function<void(const std::string& folder, std::string& manifest)> change;
        std::string message;  // empty: still valid
    } cases[] = {
        {"key unknown to the reader", [](const std::string&, std::string& m) {
             // The counts passed to replace are the lengths of the searched text, quotes included:
             // 16 letters and two quotes make 18. If the text is not in the manifest, find returns
             // npos and replace throws, so a case cannot pass without its change.
             m.replace(m.find("\"modFolderEntries\""), 18, "\"someLaterKey\"");
         }, ""},
        {"another file", [](const std::string&, std::string& m) {
             m.replace(m.find("\"modinfo.json\""), 14, "\"other.json\"");
         }, "unsafe manifest path"},
        {"climbing", [](const std::string&, std::string& m) {
             m.replace(m.find("\"modinfo.json\""), 14, "\"../modinfo.json\"");
         }, "unsafe manifest path"},
        {"data root outside a .mpq folder", [](const std::string&, std::string& m) {
             m.replace(m.find("Talvrin.mpq"), 11, "Talvrin.bak");
         }, "unsafe manifest path"},
        {"copy changed", [](const std::string& f, std::string&) {
             // The manifest stays as it was, so it is the copy's content that no longer fits what
             // was recorded. The message names the entry's path, not the folder of the copy.
             test::writeFile(f + "/mod_folder_files/modinfo.json", "{}");
         }, "backup file invalid: modinfo.json"},
    };
    for (const Case& c : cases) {
        // Each case needs a first install again. With a modinfo.json left from the previous case,
        // plan would add no write for it and the manifest would have no entry to change.
        test::removeTree(installer() + "/backups");
        test::removeTree(mods() + "/Talvrin");
        InstallResult installed = ExecuteInstall(installer(), plan(root, test::allShrines(true, true), true));
        ASSERT_FALSE(installed.err) << installed.err.message();
        // The restore's backup holds a copy of the file, so copies are checked too.
        RestoreResult r = RestoreBackup(installer(), root, installed.BackupFolder);
        ASSERT_FALSE(r.err) << r.err.message();
        std::string manifest = test::readFile(r.BackupFolder + "/manifest.json");
        c.change(r.BackupFolder, manifest);
        test::writeFile(r.BackupFolder + "/manifest.json", manifest);
        auto read = readValidateManifest(r.BackupFolder, true);
        // A valid manifest gives an error with an empty message, so one comparison covers both
        // outcomes.
        EXPECT_EQ(read.error().message(), c.message) << c.name;
    }
}

TEST(RebuildingTool, FoldersOtherModManagersRebuildAreKnownInAnyCase) {
    struct Case {
        std::string dataRoot;
        std::string_view tool;
    } cases[] = {
        {"C:\\Games\\D2R\\mods\\D2RMM\\D2RMM.mpq\\data", "D2RMM"},
        {"C:/games/d2r/mods/d2rmm/d2rmm.MPQ/data", "D2RMM"},
        {"D:\\D2R\\mods\\vortexmerged\\VortexMerged.mpq\\data", "Vortex"},
        {"C:\\Games\\D2R\\mods\\Talvrin\\Talvrin.mpq\\data", ""},
        {"C:\\Games\\D2R\\mods\\D2RMM.mpq.bak\\data", ""},
        {"C:\\Games\\D2R\\mods\\MyD2RMM.mpq\\data", ""},
    };
    // Letter case and slash kind do not matter, and the answer comes back in one fixed spelling.
    // The folder name has to match as a whole: a known name with My before it or .bak after it
    // gives an empty result.
    for (const Case& c : cases) EXPECT_EQ(rebuildingToolOf(c.dataRoot), c.tool) << c.dataRoot;
}

}  // namespace
}  // namespace qm
