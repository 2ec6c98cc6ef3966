// What every control is and what the status says, from the session alone:
// one row per state a player meets, the model in, the controls and lines out.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/control_decisions.h"

namespace qm::shell {
namespace {

// A Battle.net game's mod folder that holds the mod, the game loading it,
// its settings read without -mod.
TargetModel installedMod() {
    TargetModel m;
    // folder and dataRoot below are built from text, so it has to be set first.
    m.text = "C:\\Games\\Diablo II Resurrected\\mods\\Talvrin";
    m.read = true;
    m.folder = m.text;
    m.folderExists = m.namedExists = true;
    m.dataRoot = m.text + "\\Talvrin.mpq\\data";
    m.inGame = m.gameLoads = m.holdsMod = true;
    // launcher carries its own inGame beside the target's. The row for a folder outside a game's
    // mods clears only this one, and that is enough to turn off both launcher buttons and empty
    // the line.
    m.launcher.inGame = true;
    m.launcher.gameFolder = "C:\\Games\\Diablo II Resurrected";
    m.launcher.modName = "Talvrin";
    m.launcher.kind = Launcher::BattleNet;
    // launcher.option keeps its default state, which the rows count as a missing -mod option; that
    // is why kOptionMissing is the usual line. settingsFile stays unset too, and rows where its
    // drive matters fill it in.
    m.launcher.settingsFound = m.launcher.settingsRead = true;
    return m;
}

// What a row expects of decideControls. idleControls also stands for restore, tidyBackups and
// refresh, which follow it in every row of the table.
struct Expected {
    bool idleControls, install, remove, play, launchOption;
    std::string launchLine;
};

constexpr const char* kOptionMissing =
    "Battle.net 실행 옵션에 -mod Talvrin 옵션이 없어 게임이 이 모드를 읽지 않습니다. [실행 옵션 넣기]로 넣을 수 있습니다.";
// The same status without the offer of the button, for rows where a second line explains why that
// button cannot be used.
constexpr const char* kOptionMissingNotOffered =
    "Battle.net 실행 옵션에 -mod Talvrin 옵션이 없어 게임이 이 모드를 읽지 않습니다.";

// Under Wine: Battle.net's game installed in Lutris's prefix, seen through
// Z:, while the installer runs in a prefix of its own, whose Battle.net
// settings are read.
constexpr const char* kOtherPrefixGame = "Z:\\home\\deck\\Games\\battlenet\\drive_c\\Program Files (x86)\\Diablo II Resurrected";
// On C:, so it counts as this prefix's own; in the rows using gameInAnotherPrefix the game's drive
// alone makes the difference.
constexpr const char* kThisPrefixSettings = "C:\\users\\steamuser\\AppData\\Roaming\\Battle.net\\Battle.net.config";
// Changes only the Wine flag and the two paths. The launcher stays Battle.net and the option stays
// missing unless the row sets them afterwards.
void gameInAnotherPrefix(SessionState& s) {
    s.underWine = true;
    s.target.launcher.gameFolder = kOtherPrefixGame;
    s.target.launcher.settingsFile = kThisPrefixSettings;
}
// Said when the option button would otherwise be on offer: settings were read and lack the option.
// It replaces the option's status, since those settings may not be the ones the game is started
// with.
constexpr const char* kGameOutsideBoth =
    "이 게임은 이 Wine 접두사(prefix)의 C: 드라이브 밖에 있어 이 접두사의 Battle.net이(가) 실행하는 게임인지 알 수 없으므로 "
    "[게임 실행]과 [실행 옵션 넣기]를 쓸 수 없습니다. -mod Talvrin 옵션은 게임을 실행하는 Battle.net에서 직접 넣으세요.";
// Names Play alone, for when the option button would be off anyway, because the option is already
// there or no settings were found.
constexpr const char* kGameOutsidePlay =
    "이 게임은 이 Wine 접두사(prefix)의 C: 드라이브 밖에 있어 이 접두사의 Battle.net이(가) 실행하는 게임인지 알 수 없으므로 "
    "[게임 실행]을 쓸 수 없습니다. -mod Talvrin 옵션은 게임을 실행하는 Battle.net에서 직접 넣으세요.";

// Each row takes the healthy state of installedMod, changes what its name says, and lists the
// resulting buttons and launcher line. A row therefore shows the effect of its own change, and a
// new row has to set only what differs.
TEST(ControlDecisions, EachControlAndTheLauncherLineFollowTheSession) {
    struct Case {
        const char* name;
        // Edits the session after the baseline is filled in, so it may change single fields or
        // replace the target altogether.
        std::function<void(SessionState&)> set;
        Expected want;
    } cases[] = {
        {"a job holds the window", [](SessionState& s) { s.busy = true; },
         {false, false, false, false, false, kOptionMissing}},
        {"the payload not inspected yet", [](SessionState& s) { s.sourceReady = false; },
         {true, false, false, true, true, kOptionMissing}},
        {"the mod installed, the option missing", [](SessionState&) {},
         {true, true, true, true, true, kOptionMissing}},
        {"the option there",
         [](SessionState& s) { s.target.launcher.option.State = ModOptionState::Present; },
         {true, true, true, true, false, "Battle.net 실행 옵션에 -mod Talvrin 옵션이 있습니다."}},
        {"another mod's option",
         [](SessionState& s) {
             // The second value is the mod name found in the launcher's settings. It is quoted in
             // the line, and the button stays on because it can replace that option.
             s.target.launcher.option = {ModOptionState::Other, "Other"};
         },
         {true, true, true, true, true,
          "Battle.net 실행 옵션의 -mod Other 옵션 때문에 게임이 다른 모드를 읽습니다. [실행 옵션 넣기]로 바꿀 수 있습니다."}},
        {"the game does not load the folder (no modinfo.json)", [](SessionState& s) { s.target.gameLoads = false; },
         {true, true, true, false, false, kOptionMissing}},
        {"the mod taken out of the folder", [](SessionState& s) { s.target.holdsMod = false; },
         {true, true, true, false, false, ""}},
        {"no launcher settings found",
         [](SessionState& s) { s.target.launcher.settingsFound = s.target.launcher.settingsRead = false; },
         {true, true, true, true, false, ""}},
        {"not in a game's mods folder", [](SessionState& s) { s.target.launcher.inGame = false; },
         {true, true, true, false, false, ""}},
        {"the installer runs above the player", [](SessionState& s) { s.aboveThePlayer = true; },
         {true, true, true, false, false,
          std::string(kOptionMissingNotOffered) +
              "\n관리자 권한으로 실행 중이라 [게임 실행]과 [실행 옵션 넣기]를 쓸 수 없습니다. 설치기를 닫고 관리자 권한 "
              "없이 다시 실행하세요."}},
        {"a Steam mod name with %",
         [](SessionState& s) {
             // Both fields are needed for this row: the line puts the blame on Steam's own reading
             // of % in the mod folder's name. The missing option is still reported first, without
             // the offer.
             s.target.launcher.kind = Launcher::Steam;
             s.target.launcher.modName = "Tal%vrin";
         },
         {true, true, true, false, false,
          "Steam 실행 옵션에 -mod Tal%vrin 옵션이 없어 게임이 이 모드를 읽지 않습니다.\n모드 폴더 이름(Tal%vrin)에 %가 "
          "있어 Steam이 -mod 옵션을 다르게 읽으므로 [게임 실행]과 [실행 옵션 넣기]를 쓸 수 없습니다. 모드 폴더 이름에서 "
          "%를 뺀 뒤 다시 설치하세요."}},
        {"started from the temporary folder", [](SessionState& s) { s.inTemporaryFolder = true; },
         {true, true, true, true, false,
          std::string(kOptionMissingNotOffered) +
              "\n설치기가 임시 폴더에서 실행되어 [실행 옵션 넣기]를 쓸 수 없습니다. zip 파일을 모두 푼 뒤 그 폴더의 "
              "QuillmereInstaller.exe를 실행하세요."}},
        {"under Wine, the game and Battle.net's settings on this prefix's C:",
         [](SessionState& s) {
             // Wine alone blocks nothing: installedMod's game is on C:, and so are these settings,
             // so the row ends like the plain one.
             s.underWine = true;
             s.target.launcher.settingsFile = kThisPrefixSettings;
         },
         {true, true, true, true, true, kOptionMissing}},
        // This prefix's Battle.net does not start that game: neither button
        // acts, and its settings are not told as the game's.
        {"under Wine, a Battle.net game in another prefix", gameInAnotherPrefix,
         {true, true, true, false, false, kGameOutsideBoth}},
        {"under Wine, a Battle.net game in another prefix, this prefix's settings holding -mod",
         [](SessionState& s) {
             // The helper runs first, then the option is marked as there. On this prefix's
             // settings that proves nothing about a game elsewhere, so Play stays off and the line
             // does not claim that the option is set.
             gameInAnotherPrefix(s);
             s.target.launcher.option.State = ModOptionState::Present;
         },
         {true, true, true, false, false, kGameOutsidePlay}},
        {"under Wine, a Battle.net game in another prefix, no settings in this one",
         [](SessionState& s) {
             // Without Wine, missing settings leave Play on and the line empty. Here the game's
             // place still turns Play off, and the line still says why.
             gameInAnotherPrefix(s);
             s.target.launcher.settingsFound = s.target.launcher.settingsRead = false;
         },
         {true, true, true, false, false, kGameOutsidePlay}},
        {"under Wine, a game on a drive mapped to a Linux folder",
         [](SessionState& s) {
             s.underWine = true;
             // D: is outside the prefix as much as Z: is; what counts is whether the path is on
             // C:. No settings file is named here, so the game's folder alone decides.
             s.target.launcher.gameFolder = "D:\\Games\\Diablo II Resurrected";
         },
         {true, true, true, false, false, kGameOutsideBoth}},
        // On a PC every drive is the one system's.
        {"on Windows, a game on another drive",
         [](SessionState& s) {
             // underWine stays false, so the same D: folder that is refused in the row above keeps
             // both buttons here.
             s.target.launcher.gameFolder = "D:\\Games\\Diablo II Resurrected";
             s.target.launcher.settingsFile = kThisPrefixSettings;
         },
         {true, true, true, true, true, kOptionMissing}},
        {"under Wine, a Steam game in a Linux Steam library, its settings there",
         [](SessionState& s) {
             // Game and settings are both on Z: and agree with each other, the option included,
             // yet Play is off: this prefix's Steam is not known to start that game. With the
             // option already there, the line names Play alone.
             s.underWine = true;
             s.target.launcher.kind = Launcher::Steam;
             s.target.launcher.gameFolder = "Z:\\home\\deck\\.local\\share\\Steam\\steamapps\\common\\Diablo II Resurrected";
             s.target.launcher.settingsFile = "Z:\\home\\deck\\.local\\share\\Steam\\userdata\\1001\\config\\localconfig.vdf";
             s.target.launcher.option.State = ModOptionState::Present;
         },
         {true, true, true, false, false,
          "이 게임은 이 Wine 접두사(prefix)의 C: 드라이브 밖에 있어 이 접두사의 Steam이(가) 실행하는 게임인지 알 수 없으므로 "
          "[게임 실행]을 쓸 수 없습니다. -mod Talvrin 옵션은 게임을 실행하는 Steam에서 직접 넣으세요."}},
        {"under Wine, a Steam game on this prefix's C:, the settings read outside it",
         [](SessionState& s) {
             // The reverse split: the game is on C: and only the settings file lies outside. One
             // of the two is enough to block both buttons, and the line then speaks of the
             // settings file instead of the game.
             s.underWine = true;
             s.target.launcher.kind = Launcher::Steam;
             s.target.launcher.gameFolder = "C:\\Program Files (x86)\\Steam\\steamapps\\common\\Diablo II Resurrected";
             s.target.launcher.settingsFile = "Z:\\home\\deck\\.local\\share\\Steam\\userdata\\1001\\config\\localconfig.vdf";
         },
         {true, true, true, false, false,
          "이 게임의 Steam 설정 파일은 이 Wine 접두사(prefix)의 C: 드라이브 밖에 있어 이 접두사의 Steam이(가) 게임을 실행하는지 "
          "알 수 없으므로 [게임 실행]과 [실행 옵션 넣기]를 쓸 수 없습니다. -mod Talvrin 옵션은 게임을 실행하는 Steam에서 직접 "
          "넣으세요."}},
        {"a first install about to lay out its folder",
         [](SessionState& s) {
             // With the first-install box ticked Install is on and Remove is off. holdsMod is
             // cleared as well, since the mod is not in the folder yet, which empties the launcher
             // line.
             s.target.firstInstall = true;
             s.target.holdsMod = false;
         },
         {true, true, false, false, false, ""}},
        {"a folder that is not there, without the first-install box",
         [](SessionState& s) {
             // Without the box a missing folder turns off Install, not Remove. The row above and
             // this one differ in what allows an install: the box, or a folder that exists.
             s.target.namedExists = s.target.folderExists = false;
             s.target.holdsMod = false;
         },
         {true, false, true, false, false, ""}},
        {"the box ticked with the field empty",
         [](SessionState& s) {
             // The empty TargetModel wipes the baseline, so it has to come before the fields that
             // follow; set earlier, they would be lost.
             s.target = TargetModel{};
             s.target.firstInstall = true;
             s.target.read = true;
         },
         {true, true, false, false, false, ""}},
        {"the box ticked and the field not read yet",
         [](SessionState& s) {
             // read stays false here, and the result is the same as for the empty field: the
             // ticked box by itself settles Install and Remove.
             s.target = TargetModel{};
             s.target.text = "C:\\Games\\Diablo II Resurrected\\mods";
             s.target.firstInstall = true;
         },
         {true, true, false, false, false, ""}},
        {"the field changed and not read yet",
         [](SessionState& s) {
             // folderExists is false as in the missing-folder row, but this target has not been
             // read, so Install stays on. Play and the launch option need facts from a read target
             // and are off.
             s.target = TargetModel{};
             s.target.text = "C:\\Games\\Diablo II Resurrected\\mods\\Talvri";
         },
         {true, true, true, false, false, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new session for each row, with the payload ready and a backup chosen; busy and listing
        // keep their defaults, so a row has to ask for them.
        SessionState s{.sourceReady = true, .backupChosen = true, .target = installedMod()};
        c.set(s);
        const ControlDecisions d = decideControls(s);
        EXPECT_EQ(d.idleControls, c.want.idleControls);
        // Restore would be off in every row without backupChosen above, so this comparison rests
        // on that field.
        EXPECT_EQ(d.restore, c.want.idleControls);  // every row has a backup chosen
        EXPECT_EQ(d.tidyBackups, c.want.idleControls);
        EXPECT_EQ(d.refresh, c.want.idleControls);  // no row lists the backups
        EXPECT_EQ(d.install, c.want.install);
        EXPECT_EQ(d.remove, c.want.remove);
        EXPECT_EQ(d.play, c.want.play);
        EXPECT_EQ(d.launchOption, c.want.launchOption);
        EXPECT_EQ(d.launchLine, c.want.launchLine);
    }
}

// Restore needs a backup to restore: off with none chosen (an empty list).
TEST(ControlDecisions, RestoreIsOffWithNoBackupChosen) {
    // Only backupChosen is missing. idleControls is checked beside it to show that Restore is off
    // for that reason and not because the window is held.
    SessionState s{.sourceReady = true, .target = installedMod()};
    EXPECT_FALSE(decideControls(s).restore);
    EXPECT_TRUE(decideControls(s).idleControls);
    s.backupChosen = true;
    EXPECT_TRUE(decideControls(s).restore);
    // A chosen backup does not outweigh a running job.
    s.busy = true;
    EXPECT_FALSE(decideControls(s).restore);
}

// A press of Refresh while the backups are listed would only join that
// listing: off until it ends, as while a job holds the window.
TEST(ControlDecisions, RefreshIsOffWhileTheBackupsAreListed) {
    // No payload and no target are given, so the checks also show that Refresh and Restore need
    // neither.
    SessionState s{.backupChosen = true};
    EXPECT_TRUE(decideControls(s).refresh);
    s.listing = true;
    EXPECT_FALSE(decideControls(s).refresh);
    EXPECT_TRUE(decideControls(s).idleControls);
    EXPECT_TRUE(decideControls(s).restore);  // a listed backup is whole
    // listing is cleared before busy is set, so that the job alone accounts for Refresh being off.
    s.listing = false;
    s.busy = true;
    EXPECT_FALSE(decideControls(s).refresh);
}

// Tidying needs neither a payload, a target nor a chosen backup: only the
// window free of a job.
TEST(ControlDecisions, TidyingIsOffOnlyWhileAJobHoldsTheWindow) {
    // All defaults: no payload, target or backup, and the button is still on.
    SessionState s;
    EXPECT_TRUE(decideControls(s).tidyBackups);
    s.busy = true;
    EXPECT_FALSE(decideControls(s).tidyBackups);
    EXPECT_TRUE(decideControls(s).targetLine.empty());
}

// With the box ticked and nothing named yet, the line says why Remove is off.
TEST(ControlDecisions, TheBoxTickedOnAnEmptyFieldSaysWhyRemoveIsOff) {
    // The payload is ready, so the hint to press the inspect button stays out of the first two
    // checks.
    SessionState s{.sourceReady = true};
    s.target.read = true;
    s.target.firstInstall = true;
    EXPECT_EQ(decideControls(s).targetLine, "[모드폴더 없음]이 체크되어 있어 [제거]를 쓸 수 없습니다.");
    // Unticking the box is enough to empty the line, though the field still names nothing.
    s.target.firstInstall = false;
    EXPECT_EQ(decideControls(s).targetLine, "");
    // Before the inspection the line says what it opens, and only that.
    s.sourceReady = false;
    s.target.firstInstall = true;
    // A folder is named now and the payload is not ready, so a second sentence follows the one
    // about Remove, on a line of its own. The order is part of what is compared.
    s.target.folder = "C:\\Games\\Diablo II Resurrected\\mods";
    EXPECT_EQ(decideControls(s).targetLine,
              "[모드폴더 없음]이 체크되어 있어 [제거]를 쓸 수 없습니다.\n[검사]를 먼저 누르면 [설치]를 쓸 수 있습니다.");
}

// The target's own line is said only while no job holds the window, and
// says what the model says of the target.
TEST(ControlDecisions, TheTargetLineWaitsForTheJobToEnd) {
    SessionState s{.sourceReady = true, .target = installedMod()};
    // A folder the game does not load gives the target line something to say; without that, the
    // empty line at the end would prove nothing about the job.
    s.target.gameLoads = false;
    s.target.inGame = true;
    const std::string idle = decideControls(s).targetLine;
    // Looks for the file name alone, so the rest of the sentence can be reworded without breaking
    // this test.
    EXPECT_NE(idle.find("modinfo.json"), std::string::npos) << idle;
    // Nothing else changes between the two calls, so the line disappears because of the job.
    s.busy = true;
    EXPECT_EQ(decideControls(s).targetLine, "");
}

}  // namespace
}  // namespace qm::shell
