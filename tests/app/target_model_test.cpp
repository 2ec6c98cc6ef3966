// The window's model of the named target, read from real folders: whether it
// exists, whether the game loads it, the mod folder a mods folder holds, what
// of this mod is installed and what of it is damaged, and the line the
// status shows for it.
#include <gtest/gtest.h>

#include <functional>

#include "app/player_notes.h"
#include "app/target_model.h"
#include "base/path_lexical.h"
#include "core/game/target_resolution.h"
#include "core/operations/install_execution.h"
#include "core/operations/journal.h"
#include "core/payload/catalogue.h"
#include "core/payload/mod_info.h"
#include "support/install_fixture.h"
#include "support/interrupted.h"
#include "support/outcome_checks.h"
#include "support/temp_dir.h"

namespace qm::shell {
namespace {

// Lays out real game folders, reads each through readTargetModel and checks both the model and the
// line targetStatusLine makes of it. Game supplies the folders and the SessionSystem that tells
// the read where the installer lies. A table row brings its setup, the text a player would type,
// the state of the first-install box and its checks; the loop gives each row a fresh Game and
// compares the files before and after. Two smaller tests cover a read without a session and paths
// on another computer.
bool has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// A game folder holding D2R.exe and its mods folder, the installer beside it.
struct Game : test::InstallFixture {
    // The record of an interrupted operation is looked for beside this installer.
    Game() { test::writeFile(dir / "game/D2R.exe", "stand-in"); }
    SessionSystem system() const { return {.installerFolder = installer()}; }
    std::string modFolder() const { return mods() + "\\Talvrin"; }
    std::string root() const { return modFolder() + "\\Talvrin.mpq\\data"; }
    // The assertions return from this function alone: a failed plan is never executed, but the row
    // that called it goes on to its own checks. They also need the void return type.
    void firstInstall() const {
        auto plan = BuildInstallPlan(session, root(), test::allShrines(true, true), true);
        ASSERT_FALSE(plan.error()) << plan.error().message();
        ASSERT_FALSE(ExecuteInstall(installer(), plan.value()).err);
    }
};

TEST(TargetModel, WhatTheNamedTargetIsAndWhatTheStatusSaysOfIt) {
    // The rows are built before any Game exists, and its temporary path is not known until then.
    // That is why setup, text and expect are functions that receive the row's Game instead of
    // plain strings.
    struct Case {
        const char* name;
        std::function<void(const Game&)> setup;
        std::function<std::string(const Game&)> text;
        bool firstInstall;
        std::function<void(const TargetModel&, const Game&)> expect;
    } cases[] = {
        {"the game's mods folder for a first install: the game loads what it lays out",
         [](const Game&) {}, [](const Game& g) { return g.mods(); }, true,
         [](const TargetModel& m, const Game&) {
             EXPECT_TRUE(m.folderExists);
             EXPECT_TRUE(m.gameLoads);
             // Compared whole, not by a part: with the folder there and loaded, the ticked box is
             // all the line may speak of.
             EXPECT_EQ(targetStatusLine(m, true), "[모드폴더 없음]이 체크되어 있어 [제거]를 쓸 수 없습니다.");
         }},
        {"a mistyped folder for a first install: refused, nothing to lay out in",
         [](const Game&) {}, [](const Game& g) { return g.dir / "Diablo II Resurected/mods"; }, true,
         [](const TargetModel& m, const Game&) {
             // The folder above is missing too, as its name is the misspelt one. That sets this
             // row apart from the next, where the game folder still stands and only mods is gone.
             EXPECT_FALSE(m.folderExists);
             EXPECT_TRUE(has(targetStatusLine(m, true), "대상 폴더가 없습니다: ")) << targetStatusLine(m, true);
         }},
        {"a game's mods folder not made yet: a first install may make it",
         [](const Game& g) { test::removeTree(g.mods()); }, [](const Game& g) { return g.mods(); }, true,
         [](const TargetModel& m, const Game&) {
             EXPECT_FALSE(m.folderExists);
             // The answer rests on where the folder would lie, not on its being there:
             // folderExists is false and gameLoads still true.
             EXPECT_TRUE(m.gameLoads);
             EXPECT_EQ(targetStatusLine(m, true), "[모드폴더 없음]이 체크되어 있어 [제거]를 쓸 수 없습니다.");
             EXPECT_EQ(firstInstallFolderRefusal(m.folder), "");
         }},
        {"the game folder itself for a first install: the game would not load it",
         [](const Game&) {}, [](const Game& g) { return g.dir / "game"; }, true,
         [](const TargetModel& m, const Game&) {
             EXPECT_FALSE(m.gameLoads);
             EXPECT_TRUE(has(targetStatusLine(m, true), "게임이 이 모드를 읽지 않습니다")) << targetStatusLine(m, true);
         }},
        {"the mods folder holding this mod's folder, box ticked: that folder is named instead",
         [](const Game& g) { g.firstInstall(); }, [](const Game& g) { return g.mods(); }, true,
         [](const TargetModel& m, const Game& g) { EXPECT_EQ(m.modFolderInside, g.modFolder()); }},
        {"the same with the box cleared",
         [](const Game& g) { g.firstInstall(); }, [](const Game& g) { return g.mods(); }, false,
         [](const TargetModel& m, const Game& g) { EXPECT_EQ(m.modFolderInside, g.modFolder()); }},
        {"an installed mod folder: whole, loaded, its choices read",
         [](const Game& g) { g.firstInstall(); }, [](const Game& g) { return g.modFolder(); }, false,
         [](const TargetModel& m, const Game&) {
             EXPECT_TRUE(m.holdsMod);
             EXPECT_TRUE(m.gameLoads);
             EXPECT_FALSE(m.damage.any());
             EXPECT_TRUE(anyInstalled(m.installed));
             // Whole and loaded; only the launcher's settings, not found here, are named.
             EXPECT_FALSE(has(targetStatusLine(m, true), "손상")) << targetStatusLine(m, true);
             // The stem is enough to rule out the sentence in each of its endings, \"읽지 않습니다\"
             // among them.
             EXPECT_FALSE(has(targetStatusLine(m, true), "읽지 않")) << targetStatusLine(m, true);
         }},
        {"an install with a marker file gone and another changed: damaged, mended by Install",
         [](const Game& g) {
             // Two different markers are touched, one file each: the texture of the first is
             // deleted, the particle of the second overwritten. The counts are of files, so this
             // gives 1 missing and 1 changed, and a missing file is not counted as changed as
             // well.
             g.firstInstall();
             test::removeTree(g.under(g.root(), markerTextureRel(markerNames[0])));
             test::writeFile(g.under(g.root(), markerParticleRel(markerNames[1])), "changed");
         },
         [](const Game& g) { return g.modFolder(); }, false,
         [](const TargetModel& m, const Game&) {
             EXPECT_EQ(m.damage.missingMarkers, 1);
             EXPECT_EQ(m.damage.changedMarkers, 1);
             EXPECT_EQ(m.damage.missingOverlays, 0);
             // The overlay count is printed even when it is 0.
             EXPECT_TRUE(has(targetStatusLine(m, true), "설치가 손상되었습니다(마커 파일 1개 없음, 1개 바뀜, 오버레이 0개 없음). [설치]를 "
                                                          "누르면 설치된 설정대로 고칩니다."))
                 << targetStatusLine(m, true);
         }},
        {"a damaged install while an interrupted install waits for its undo: Install offers the undo, no mend",
         [](const Game& g) {
             // The second plan is made over the finished install with other choices, (true, false)
             // after (true, true), and is then left interrupted, so the folder holds a mix and the
             // record waits beside the installer.
             g.firstInstall();
             auto next = BuildInstallPlan(g.session, g.root(), test::allShrines(true, false));
             ASSERT_FALSE(next.error()) << next.error().message();
             test::leaveInterruptedInstall(g.installer(), g.root(), next.value());
         },
         [](const Game& g) { return g.modFolder(); }, false,
         [](const TargetModel& m, const Game&) {
             EXPECT_EQ(m.record, RecordWait::Undo);
             // Asserted, not expected: without damage the last check below would pass for the
             // wrong reason, since there would be no mend to leave out.
             ASSERT_TRUE(m.damage.any());
             const std::string line = targetStatusLine(m, true);
             EXPECT_TRUE(has(line, recordWaitsText())) << line;
             EXPECT_TRUE(has(line, "설치가 손상되었습니다(")) << line;
             // This is the ending of the mend sentence that the damaged row above expects. The
             // damage is still told, but Install is not said to repair it while the undo comes
             // first.
             EXPECT_FALSE(has(line, "고칩니다")) << line;
         }},
        {"a record that cannot be read: every change is refused, whatever the target",
         [](const Game& g) {
             g.firstInstall();
             // The JSON stops after the colon, so the record exists but cannot be parsed. The
             // install itself stays whole, which leaves the record as the only cause of the
             // refusal.
             test::writeFile(g.installer() + "\\" + std::string(kJournalFile), "{\"journalVersion\": ");
         },
         [](const Game& g) { return g.modFolder(); }, false,
         [](const TargetModel& m, const Game&) {
             EXPECT_EQ(m.record, RecordWait::Unreadable);
             EXPECT_TRUE(has(targetStatusLine(m, true), unreadableRecordWaitsText())) << targetStatusLine(m, true);
         }},
        {"a mod folder without its modinfo.json: the game does not load it",
         [](const Game& g) {
             g.firstInstall();
             // The file lies in the .mpq folder beside data, one level below the folder the row
             // names, so its path is taken from the data root.
             test::removeTree(joinPath(modFolderOf(g.root()), kModInfoFile, kNativeStyle));
         },
         [](const Game& g) { return g.modFolder(); }, false,
         [](const TargetModel& m, const Game&) {
             // inGame and gameLoads part here: the folder is in the right place, but the game
             // needs modinfo.json to load it.
             EXPECT_TRUE(m.inGame);
             EXPECT_FALSE(m.gameLoads);
             // This mod's own folder: an install completes it.
             EXPECT_TRUE(m.completes);
             EXPECT_TRUE(has(targetStatusLine(m, true),
                             "※ 이 .mpq 폴더에는 modinfo.json이 없어 게임이 이 폴더를 읽지 않습니다. [설치]를 누르면 처음 설치처럼 "
                             "modinfo.json을 만들어 게임이 이 폴더를 읽게 합니다."))
                 << targetStatusLine(m, true);
         }},
        {"this mod's folder with nothing in it: its data root, completed by an install",
         [](const Game& g) { test::makeDirs(g.modFolder()); },
         [](const Game& g) { return g.modFolder(); }, false,
         [](const TargetModel& m, const Game& g) {
             // Neither Talvrin.mpq nor data exists yet: the data root is worked out from the name
             // of the mod's folder, not found on disk.
             EXPECT_EQ(m.dataRoot, g.root());
             EXPECT_TRUE(m.completes);
             EXPECT_TRUE(m.modFolderEmpty);
             EXPECT_TRUE(installFindsItsFolder(m));
             EXPECT_TRUE(has(targetStatusLine(m, true), "[설치]를 누르면 처음 설치처럼 그 폴더와 modinfo.json을 만들어 채웁니다."))
                 << targetStatusLine(m, true);
         }},
        {"another mod's folder without its modinfo.json: nothing to complete",
         [](const Game& g) { test::makeDirs(g.mods() + "\\Mine\\Mine.mpq\\data"); },
         [](const Game& g) { return g.mods() + "\\Mine"; }, false,
         [](const TargetModel& m, const Game&) {
             EXPECT_TRUE(m.inGame);
             EXPECT_FALSE(m.gameLoads);
             // Here even the data folder exists, unlike in the row before, and still nothing is
             // completed: what decides is whose folder it is, not how much of it is there.
             EXPECT_FALSE(m.completes);
             EXPECT_FALSE(has(targetStatusLine(m, true), "[설치]를 누르면 처음 설치처럼")) << targetStatusLine(m, true);
         }},
        {"a folder holding only marker files someone changed: nothing of this mod",
         [](const Game& g) {
             // The path is one this mod would write, the content is not. A file name alone must
             // not make the folder count as holding the mod.
             test::writeFile(g.mods() + "\\Mine\\Mine.mpq\\data\\" + markerTextureRel(markerNames[0]), "mine");
             test::writeFile(g.mods() + "\\Mine\\Mine.mpq\\modinfo.json", R"({"name":"Mine"})");
         },
         [](const Game& g) { return g.mods() + "\\Mine"; }, false,
         [](const TargetModel& m, const Game&) {
             EXPECT_FALSE(m.holdsMod);
             EXPECT_TRUE(m.gameLoads);
         }},
        {"a data root a remove took away, named by its backup: Install has nothing to work in",
         [](const Game& g) {
             g.firstInstall();
             test::removeTree(g.modFolder());
         },
         [](const Game& g) { return g.root(); }, false,
         [](const TargetModel& m, const Game&) {
             // The model keeps the typed path though nothing is there, and namedExists carries the
             // difference.
             EXPECT_FALSE(m.namedExists);
             EXPECT_FALSE(installFindsItsFolder(m));
             // The install's own prologue refuses it too, whatever the button showed.
             EXPECT_EQ(missingFolderRefusal(m.folder),
                       "대상 폴더가 없습니다: " + m.folder + "\n폴더 이름이 맞는지 확인하세요. 아무것도 만들지 않았습니다.");
             EXPECT_TRUE(has(targetStatusLine(m, true), "이 폴더는 지금 없어 [설치]를 쓸 수 없습니다."))
                 << targetStatusLine(m, true);
             // The empty-folder row promises to create this file. Here Install cannot be used, so
             // the line must not promise it.
             EXPECT_FALSE(has(targetStatusLine(m, true), "modinfo.json")) << targetStatusLine(m, true);
         }},
        {"an installed mod folder named: Install has its folder",
         [](const Game& g) { g.firstInstall(); }, [](const Game& g) { return g.modFolder(); }, false,
         [](const TargetModel& m, const Game&) {
             EXPECT_TRUE(installFindsItsFolder(m));
             EXPECT_EQ(missingFolderRefusal(m.folder), "");
         }},
        {"nothing named: nothing read, nothing said",
         [](const Game&) {}, [](const Game&) { return std::string("  "); }, false,
         [](const TargetModel& m, const Game&) {
             // The two spaces are trimmed to an empty folder, and then even the hint to inspect
             // first is left out, although no inspection has been made.
             EXPECT_EQ(m.folder, "");
             EXPECT_EQ(targetStatusLine(m, false), "");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game g;
        c.setup(g);
        // Taken after the setup, so that only changes made by the read, or by the functions the
        // checks call, can show up as a difference.
        const test::Files before = test::InstallFixture::files(g.dir.path());
        const TargetModel m = readTargetModel(c.text(g), c.firstInstall, &*g.session, g.system());
        c.expect(m, g);
        // Reading changes nothing.
        EXPECT_EQ(test::InstallFixture::files(g.dir.path()), before);
    }
}

TEST(TargetModel, BeforeAnInspectionTheStatusSaysWhatOpensInstallAndRemove) {
    Game g;
    g.firstInstall();
    // No session is passed, as before an inspection. The same model then gives both lines below;
    // only the second argument of targetStatusLine differs.
    const TargetModel m = readTargetModel(g.modFolder(), false, nullptr, g.system());
    EXPECT_TRUE(has(targetStatusLine(m, false), "[검사]를 먼저 누르면 [설치]와 [제거]를 쓸 수 있습니다."));
    EXPECT_FALSE(has(targetStatusLine(m, true), "[검사]"));
}

// A path on another computer is never read ahead: every letter typed would
// resolve and connect to another host. The long and device forms of a local
// path look alike at first.
TEST(TargetModel, ANetworkPathIsToldApartAndNeverReadAhead) {
    // Covers both slashes, a leading space, UNC in either case and a host name just begun, since
    // the text is judged while it is being typed.
    for (const char* text : {"\\\\host\\share\\mods", "\\\\h", "//host/share", " \\\\host", "\\\\?\\UNC\\host\\share",
                             "\\\\?\\unc\\host", "//?/UNC/host/share"}) {
        EXPECT_TRUE(namesNetworkPath(text)) << text;
    }
    for (const char* text : {"C:\\Games\\mods", "\\\\?\\C:\\Games", "\\\\.\\C:\\Games", "\\Games", "", "mods"}) {
        EXPECT_FALSE(namesNetworkPath(text)) << text;
    }
    // Filled by hand so that no host is contacted. The folder is left unset, yet the line is not
    // empty: networkPath is answered for itself.
    TargetModel m;
    m.text = "\\\\host\\share";
    m.networkPath = true;
    EXPECT_EQ(targetStatusLine(m, true), "네트워크 경로는 미리 읽지 않습니다. [설치]나 [선택 백업 복구]를 누르면 그때 읽습니다.");
}

}  // namespace
}  // namespace qm::shell
