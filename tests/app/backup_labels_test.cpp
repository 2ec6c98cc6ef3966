// The backup list tells the targets of its backups apart, and its dropped
// list is as wide as its lines.
#include <gtest/gtest.h>

#include "app/backup_labels.h"

namespace qm::shell {
namespace {

// Each result names its target by the last three folders, with "data" dropped, and the .mpq folder
// too when it repeats its mod folder's name. When two different targets come out the same, both
// take one more parent folder: the two games here differ first at "Program Files (x86)" and
// "common". "…\" stands for what was cut off, so a path shown from its drive letter has none.
TEST(BackupLabels, ShortTargetsTellTheListedGamesApart) {
    // bnet and steam end in the same folders from "Diablo II Resurrected" on, so three folders
    // alone could not tell them apart.
    const std::string bnet = "C:\\Program Files (x86)\\Diablo II Resurrected\\mods\\Talvrin\\Talvrin.mpq\\data";
    const std::string steam =
        "C:\\Program Files (x86)\\Steam\\steamapps\\common\\Diablo II Resurrected\\mods\\Talvrin\\Talvrin.mpq\\data";
    struct Case {
        const char* what;
        // want[i] is the short form of roots[i]. The results depend on the whole list: bnet is
        // written shorter beside itself than beside steam.
        std::vector<std::string> roots, want;
    } cases[] = {
        {"one game", {bnet, bnet}, {"…\\Diablo II Resurrected\\mods\\Talvrin", "…\\Diablo II Resurrected\\mods\\Talvrin"}},
        {"two games of the same name",
         {bnet, steam},
         {"…\\Program Files (x86)\\Diablo II Resurrected\\mods\\Talvrin", "…\\common\\Diablo II Resurrected\\mods\\Talvrin"}},
        {"letter case alone is the same target",
         {bnet, "c:\\program files (x86)\\diablo ii resurrected\\MODS\\Talvrin\\Talvrin.mpq\\DATA"},
         {"…\\Diablo II Resurrected\\mods\\Talvrin", "…\\diablo ii resurrected\\MODS\\Talvrin"}},
        {"a .mpq folder not named like its mod folder",
         {"D:\\Games\\D2R\\mods\\Mine\\Other.mpq\\data"},
         {"…\\mods\\Mine\\Other.mpq"}},
        {"a short path is written whole", {"D:\\Talvrin\\Talvrin.mpq\\data"}, {"D:\\Talvrin"}},
        {"one target inside the other's folder",
         {"D:\\G\\mods\\A\\A.mpq\\data", "E:\\x\\G\\mods\\A\\A.mpq\\data"},
         {"D:\\G\\mods\\A", "…\\x\\G\\mods\\A"}},
        {"a share", {"\\\\nas\\games\\D2R\\mods\\Talvrin\\Talvrin.mpq\\data"}, {"…\\D2R\\mods\\Talvrin"}},
    };
    for (const Case& c : cases) EXPECT_EQ(shortTargets(c.roots), c.want) << c.what;
}

TEST(BackupLabels, LinesAddTheTargetAfterTheLabel) {
    // list[1] is never given a DataRoot, so its line must be the bare label, without a dangling "
    // | ".
    std::vector<BackupInfo> list(3);
    list[0].Label = "20261217_013512.000000001 | BeforeInstall | 2026-12-17T01:35:12+09:00";
    list[0].Manifest.DataRoot = "C:\\Games\\Diablo II Resurrected\\mods\\Talvrin\\Talvrin.mpq\\data";
    list[1].Label = "old | BeforeInstall | 2025-01-01T00:00:00+09:00";  // written before targets were recorded
    list[2].Label = "x | BeforeRestore | 2026-12-17T01:36:00+09:00";
    // The same target as list[0], so neither line needs a further parent folder to be told apart.
    list[2].Manifest.DataRoot = list[0].Manifest.DataRoot;
    const std::vector<std::string> lines = backupLines(list);
    // ASSERT stops the test here on a wrong count, as the lines below index up to lines[2].
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], list[0].Label + " | …\\Diablo II Resurrected\\mods\\Talvrin");
    EXPECT_EQ(lines[1], list[1].Label);
    EXPECT_EQ(lines[2], list[2].Label + " | …\\Diablo II Resurrected\\mods\\Talvrin");
}

// shortTargetOf sees one path with no list to compare it to, so it keeps to three folders and adds
// no "…\" in front. "D:\Talvrin\Talvrin.mpq\data" has only "D:" and "Talvrin" left after the
// trimming, and is written whole.
TEST(BackupLabels, OneTargetIsItsGameFolderModsAndModFolder) {
    struct Case {
        const char* what;
        std::string root, want;
    } cases[] = {
        {"a mod folder in a game's mods", "C:\\Program Files (x86)\\Diablo II Resurrected\\mods\\Talvrin\\Talvrin.mpq\\data",
         "Diablo II Resurrected\\mods\\Talvrin"},
        {"a Steam library's game",
         "D:\\SteamLibrary\\steamapps\\common\\Diablo II Resurrected\\mods\\Talvrin\\Talvrin.mpq\\data",
         "Diablo II Resurrected\\mods\\Talvrin"},
        {"another mod's folder", "E:\\Games\\D2R\\mods\\Mine\\Mine.mpq\\data", "D2R\\mods\\Mine"},
        {"a .mpq folder not named like its mod folder", "D:\\Games\\D2R\\mods\\Mine\\Other.mpq\\data",
         "mods\\Mine\\Other.mpq"},
        {"a short path is written whole", "D:\\Talvrin\\Talvrin.mpq\\data", "D:\\Talvrin"},
        {"a Korean folder", "C:\\게임\\Diablo II Resurrected\\mods\\탈브린\\탈브린.mpq\\data",
         "Diablo II Resurrected\\mods\\탈브린"},
    };
    for (const Case& c : cases) EXPECT_EQ(shortTargetOf(c.root), c.want) << c.what;
}

// The width wanted is widest + margins + scrollBar, capped at the work area but never below the
// box's own width. 900 + 10 + 17 gives 927; 300 + 27 is under 640, so the box's 640 stands; 1270 +
// 27 = 1297 is cut to 1280; and a box of 1400 stays 1400 though the work area is 1280.
TEST(BackupLabels, TheDroppedListIsAsWideAsItsWidestLineWithinTheWorkArea) {
    struct Case {
        const char* what;
        int widest, margins, scrollBar, combo, work, want;
    } cases[] = {
        {"a line wider than the box", 900, 10, 17, 640, 1280, 927},
        {"short lines keep the box's width", 300, 10, 17, 640, 1280, 640},
        {"exactly the box's width", 613, 10, 17, 640, 1280, 640},
        {"a line wider than the monitor is capped at its work area", 2000, 10, 17, 640, 1280, 1280},
        {"margins and bar alone push past the work area", 1270, 10, 17, 640, 1280, 1280},
        {"a box wider than the work area is never narrowed", 3000, 10, 17, 1400, 1280, 1400},
        {"at 150 %", 1350, 15, 26, 960, 1920, 1391},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(droppedListWidth(c.widest, c.margins, c.scrollBar, c.combo, c.work), c.want) << c.what;
    }
}

}  // namespace
}  // namespace qm::shell
