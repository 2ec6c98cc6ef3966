// Choosing a backup says in words when it was made by the player's clock,
// what it was taken before and where.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "app/backup_choice.h"
#include "core/operations/time_text.h"

namespace qm::shell {
namespace {

// A clock of a fixed offset, as a zone without daylight saving would give.
LocalClock clockAt(int offsetMinutes) {
    // The offset is captured by value, so the returned clock stays usable after clockAt has ended.
    // It fills the optional for every instant; the rows that need a clock without an answer supply
    // their own.
    return [offsetMinutes](const Instant& utc) -> std::optional<os::LocalTime> {
        const int64_t local = utc.seconds + offsetMinutes * 60;
        // Division truncates toward zero, so a local time before 1970 leaves a negative rest.
        // Borrowing a day turns it into a floor: -1 second becomes day -1 with rest 86399, which
        // is 23:59:59.
        int64_t days = local / 86400, rest = local % 86400;
        if (rest < 0) {
            rest += 86400;
            --days;
        }
        // The civil date of a day count since 1970.
        days += 719468;
        // An era is 400 Gregorian years, 146097 days. Subtracting 146096 first makes the division
        // round down for negative days too, so doe stays within 0 to 146096.
        const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
        const int64_t doe = days - era * 146097;
        // Takes out the leap days passed so far, so that dividing by 365 gives a year of the era
        // from 0 to 399.
        const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        // Years here start on 1 March, which puts the leap day last, and mp counts months from
        // March as 0. For 2028-02-29 doy is 365, so mp is 1827 / 153 = 11, the month is 2 and the
        // day is 365 - 337 + 1 = 29.
        const int64_t mp = (5 * doy + 2) / 153;
        const int64_t month = mp < 10 ? mp + 3 : mp - 9;
        os::LocalTime t;
        // January and February belong to the March-based year before, hence the added one: 2000 +
        // 27 + 1 = 2028 for that date.
        t.year = static_cast<int>(yoe + era * 400 + (month <= 2));
        t.month = static_cast<int>(month);
        t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
        t.hour = static_cast<int>(rest / 3600);
        t.minute = static_cast<int>(rest / 60 % 60);
        t.second = static_cast<int>(rest % 60);
        t.nanosecond = utc.nanoseconds;
        t.utcOffsetMinutes = offsetMinutes;
        return t;
    };
}

// Minutes east of UTC, the unit clockAt takes.
constexpr int kSeoul = 9 * 60;
// Both roots end in the same folders, so the expected lines show the same shortened place for
// either.
const std::string kBnet = "C:\\Program Files (x86)\\Diablo II Resurrected\\mods\\Talvrin\\Talvrin.mpq\\data";
const std::string kSteam =
    "D:\\SteamLibrary\\steamapps\\common\\Diablo II Resurrected\\mods\\Talvrin\\Talvrin.mpq\\data";

// The recorded time is taken to UTC, then through the row's clock: 23:59:59.999999999Z on 31
// December plus 540 minutes is 08:59 on 1 January. An unreadable time, an empty clock and a clock
// without an answer all end in the same wording for an unknown time.
TEST(BackupChoice, TheLineSaysWhenBeforeWhatAndWhere) {
    struct Case {
        const char* what;
        std::string kind, createdAt, dataRoot;
        LocalClock clock;
        std::string want;
    } cases[] = {
        {"an install's backup, recorded in UTC, shown in Seoul", "BeforeInstall", "2026-12-19T02:45:31.123456789Z", kBnet,
         clockAt(kSeoul), "선택한 백업: 2026-12-19 11:45에 만든 설치 전 백업 (Diablo II Resurrected\\mods\\Talvrin)"},
        {"a restore's backup across the new year", "BeforeRestore", "2026-12-31T23:59:59.999999999Z", kSteam,
         clockAt(kSeoul), "선택한 백업: 2027-01-01 08:59에 만든 복구 전 백업 (Diablo II Resurrected\\mods\\Talvrin)"},
        {"a remove's backup recorded with an offset, shown in UTC", "BeforeRemove", "2026-12-19T11:45:00+09:00", kBnet,
         clockAt(0), "선택한 백업: 2026-12-19 02:45에 만든 제거 전 백업 (Diablo II Resurrected\\mods\\Talvrin)"},
        {"a zone behind UTC goes back a day", "BeforeInstall", "2028-03-01T03:10:59Z", kBnet, clockAt(-5 * 60),
         "선택한 백업: 2028-02-29 22:10에 만든 설치 전 백업 (Diablo II Resurrected\\mods\\Talvrin)"},
        {"a half-hour zone", "BeforeInstall", "2026-06-01T10:00:00Z", kBnet, clockAt(5 * 60 + 30),
         "선택한 백업: 2026-06-01 15:30에 만든 설치 전 백업 (Diablo II Resurrected\\mods\\Talvrin)"},
        {"the minute is cut, not rounded", "BeforeInstall", "2026-12-19T02:45:59.999Z", kBnet, clockAt(kSeoul),
         "선택한 백업: 2026-12-19 11:45에 만든 설치 전 백업 (Diablo II Resurrected\\mods\\Talvrin)"},
        {"a time that cannot be read", "BeforeInstall", "어제 저녁", kBnet, clockAt(kSeoul),
         "선택한 백업: 만든 시각을 알 수 없는 설치 전 백업 (Diablo II Resurrected\\mods\\Talvrin)"},
        {"no time recorded", "BeforeRestore", "", kBnet, clockAt(kSeoul),
         "선택한 백업: 만든 시각을 알 수 없는 복구 전 백업 (Diablo II Resurrected\\mods\\Talvrin)"},
        {"a clock that cannot tell", "BeforeRemove", "2026-12-19T02:45:31Z", kBnet,
         [](const Instant&) { return std::optional<os::LocalTime>(); },
         "선택한 백업: 만든 시각을 알 수 없는 제거 전 백업 (Diablo II Resurrected\\mods\\Talvrin)"},
        {"no clock at all", "BeforeRemove", "2026-12-19T02:45:31Z", kBnet, LocalClock(),
         "선택한 백업: 만든 시각을 알 수 없는 제거 전 백업 (Diablo II Resurrected\\mods\\Talvrin)"},
        {"a target not recorded", "BeforeInstall", "2025-01-01T00:00:00+09:00", "", clockAt(kSeoul),
         "선택한 백업: 2025-01-01 00:00에 만든 설치 전 백업 (대상 폴더 기록 없음)"},
        {"a kind no operation writes", "Manual", "2026-12-19T02:45:31Z", kBnet, clockAt(kSeoul),
         "선택한 백업: 2026-12-19 11:45에 만든 백업 (Diablo II Resurrected\\mods\\Talvrin)"},
        {"nothing readable at all", "", "", "", clockAt(kSeoul), "선택한 백업: 만든 시각을 알 수 없는 백업 (대상 폴더 기록 없음)"},
        {"a short target is written whole", "BeforeInstall", "2026-12-19T02:45:31Z", "D:\\Talvrin\\Talvrin.mpq\\data",
         clockAt(kSeoul), "선택한 백업: 2026-12-19 11:45에 만든 설치 전 백업 (D:\\Talvrin)"},
    };
    for (const Case& c : cases) {
        BackupInfo b;
        // The label carries the same leading time stamp in every row, so the rows that expect an
        // unknown time would fail if the line took its time from there instead of from the
        // manifest.
        b.Label = "20261219_114531.123456789_" + c.kind + " | " + c.kind + " | " + c.createdAt;
        b.Manifest.Kind = c.kind;
        b.Manifest.CreatedAt = c.createdAt;
        b.Manifest.DataRoot = c.dataRoot;
        EXPECT_EQ(chosenBackupLine(b, c.clock), c.want) << c.what;
    }
}

// The oldest listed backup of each target (the list runs newest first) holds
// the state before this mod came there.
TEST(BackupChoice, EachTargetsOldestBackupIsTheUntouchedState) {
    // Only the target is set, so nothing but the root and the position in the list tells these
    // entries apart.
    const auto of = [](const std::string& root) {
        BackupInfo b;
        b.Manifest.DataRoot = root;
        return b;
    };
    const std::string a = kBnet, b = kSteam;
    // The same target in another letter case. Were case to count, index 2 would be the only backup
    // of its own target and would get the note.
    std::string upper = a;
    // toupper is undefined for negative values, which a plain char can hold, hence the cast.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Newest first, the last entry for a is index 5 and for b index 3, so those two get the note.
    // Index 4 has no recorded target and gets none, though no later entry shares its empty root.
    const std::vector<BackupInfo> listed = {of(a), of(b), of(upper), of(b), of(""), of(a)};
    const std::string note = " 이 대상에서 가장 오래된 백업으로, 이 모드가 오기 전 상태입니다.";
    const std::vector<std::string> want = {"", "", "", note, "", note};
    for (size_t i = 0; i < listed.size(); ++i) EXPECT_EQ(untouchedStateNote(listed, i), want[i]) << i;
    // An index one past the end gives an empty note.
    EXPECT_EQ(untouchedStateNote(listed, listed.size()), "");
}

}  // namespace
}  // namespace qm::shell
