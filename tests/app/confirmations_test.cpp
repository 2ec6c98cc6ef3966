// What the player is asked before an operation writes.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "app/confirmations.h"
#include "core/operations/time_text.h"

namespace qm::shell {
namespace {

// The second count is taken out of the shrines whose caption is on, not out of ten, so a bonus
// ticked on a shrine that is off appears on neither side of the slash.
TEST(Confirmations, SummaryCountsBonusOnlyForEnabledShrines) {
    ShrineOptions all;
    all.Enabled.fill(true);
    all.ShowBonus.fill(true);
    EXPECT_EQ(optionSummary(all), "자막 ON 10/10, 상승 수치 ON 10/10");
    // Enabled is left at its default, which the expected 0/10 needs to be all off.
    ShrineOptions none;
    none.ShowBonus.fill(true);
    EXPECT_EQ(optionSummary(none), "자막 ON 0/10, 상승 수치 ON 0/0");
    ShrineOptions some = all;
    // Shrines 0 and 1 keep their ShowBonus, yet drop out of the bonus count: 8 captions remain,
    // and shrine 2 without its bonus leaves 7 of those 8.
    some.Enabled[0] = some.Enabled[1] = false;
    some.ShowBonus[2] = false;
    EXPECT_EQ(optionSummary(some), "자막 ON 8/10, 상승 수치 ON 7/8");
}

// Each row: what is installed and what the boxes ask, and what the question
// says after its own text.
TEST(Confirmations, TheInstallNamesEachShrineItChanges) {
    // Gives every shrine the same installed state; rows that need a mixture build their own
    // InstalledChoices.
    const auto installedAs = [](InstalledMarker each) {
        InstalledChoices c;
        c.Shrines.fill(each);
        return c;
    };
    // What the boxes ask before a row's choose edits it: every caption and every bonus on.
    ShrineOptions allBonus;
    allBonus.Enabled.fill(true);
    allBonus.ShowBonus.fill(true);
    struct Case {
        const char* name;
        InstalledChoices installed;
        std::function<void(ShrineOptions&)> choose;
        std::string says;
    } cases[] = {
        {"the same as installed", installedAs(InstalledMarker::Bonus), [](ShrineOptions&) {},
         "\n\n지금 설치된 설정과 같아 바뀌는 신단이 없습니다. 지워지거나 바뀐 파일만 다시 씁니다."},
        {"the defence shrine's caption and the experience shrine's bonus turned off",
         installedAs(InstalledMarker::Bonus),
         [](ShrineOptions& o) {
             // Shrine 0 still has ShowBonus set, but with its caption off only the caption is
             // reported.
             o.Enabled[0] = false;
             o.ShowBonus[9] = false;
         },
         "\n\n지금 설치된 설정에서 바뀌는 신단: 방어의 신단 자막 끔, 경험의 신단 상승 수치 끔"},
        {"a caption and a bonus turned on", installedAs(InstalledMarker::Name),
         [](ShrineOptions& o) {
             // The installed Name marker matches a caption without a bonus, so clearing all
             // bonuses first leaves shrine 1 as the single change.
             o.ShowBonus.fill(false);
             o.ShowBonus[1] = true;
         },
         "\n\n지금 설치된 설정에서 바뀌는 신단: 전투의 신단 상승 수치 켬"},
        {"nothing of this mod installed yet", installedAs(InstalledMarker::None), [](ShrineOptions&) {},
         "\n\n이 대상에는 아직 이 모드의 신단 표시가 없습니다."},
        {"one shrine back on, one that cannot be read",
         [] {
             InstalledChoices c;
             c.Shrines.fill(InstalledMarker::Bonus);
             c.Shrines[2] = InstalledMarker::None;
             // An unreadable state cannot be compared with the choice, so the shrine goes into a
             // sentence of its own. The last row shows that this holds even for shrines the player
             // turns off.
             c.Shrines[3] = InstalledMarker::Unknown;
             return c;
         }(),
         [](ShrineOptions&) {},
         "\n\n지금 설치된 설정에서 바뀌는 신단: 번개 저항의 신단 자막 켬(상승 수치 포함)"
         "\n\n지금 상태를 읽지 못해 선택한 대로 새로 쓰는 신단: 화염 저항의 신단"},
        {"nothing readable at all", installedAs(InstalledMarker::Unknown), [](ShrineOptions& o) { o.Enabled.fill(false); },
         "\n\n지금 상태를 읽지 못해 선택한 대로 새로 쓰는 신단: 방어의 신단, 전투의 신단, 번개 저항의 신단, 화염 저항의 신단, "
         "냉기 저항의 신단, 독 저항의 신단, 기술의 신단, 마나 재생의 신단, 지구력의 신단, 경험의 신단"},
    };
    for (const Case& c : cases) {
        // A copy for each row, so that one row's choices do not carry over to the next.
        ShrineOptions o = allBonus;
        c.choose(o);
        EXPECT_EQ(installChanges(o, c.installed), c.says) << c.name;
    }
}

// The restore's question names the backup by the player's clock, the
// target, and the files that come back and go.
TEST(Confirmations, TheRestoreNamesTheBackupTheTargetAndItsFiles) {
    BackupInfo b;
    b.Folder = "C:\\Installer\\backups\\20261219_024531.000000001_BeforeInstall";
    b.Manifest.Kind = std::string(kKindBeforeInstall);
    b.Manifest.CreatedAt = "2026-12-19T02:45:31.000000001Z";
    b.Manifest.DataRoot = "C:\\Games\\Diablo II Resurrected\\mods\\Talvrin\\Talvrin.mpq\\data";
    // 50 files that did not exist at backup time; modinfo.json in ModFolderEntries makes 51 to
    // delete, and shrine_armor.json is the 1 to bring back. Both entry lists must be counted for
    // the sum to come out.
    for (int i = 0; i < 50; ++i) b.Manifest.Entries.push_back({.Path = "hd/x" + std::to_string(i), .Existed = false});
    b.Manifest.Entries.push_back({.Path = "hd/overlays/common/shrine_armor.json", .Existed = true, .Size = 3});
    b.Manifest.ModFolderEntries.push_back({.Path = "modinfo.json", .Existed = false});
    // A fixed clock keeps the test free of the machine's time zone: 02:45:31 UTC plus nine hours
    // is 11:45:31 on the same day.
    const LocalClock seoul = [](const Instant& utc) -> std::optional<os::LocalTime> {
        os::LocalTime t;
        t.year = 2026, t.month = 12, t.day = 19, t.hour = 11, t.minute = 45, t.second = 31;
        t.nanosecond = utc.nanoseconds;
        t.utcOffsetMinutes = 9 * 60;
        return t;
    };
    const std::string said = restoreDetails(b, b.Manifest.DataRoot, seoul);
    EXPECT_EQ(said, "\n\n" + chosenBackupLine(b, seoul) + "\n되돌릴 대상: " + b.Manifest.DataRoot +
                        "\n백업 때의 내용으로 되돌릴 파일: 1개, 백업 때 없어서 지울 파일: 51개");
    // The comparison above has chosenBackupLine on both sides, so it would pass whatever time that
    // line gave. This one checks that the local 11:45 is used and not the 02:45 of CreatedAt.
    EXPECT_NE(chosenBackupLine(b, seoul).find("2026-12-19 11:45"), std::string::npos) << chosenBackupLine(b, seoul);
}

}  // namespace
}  // namespace qm::shell
