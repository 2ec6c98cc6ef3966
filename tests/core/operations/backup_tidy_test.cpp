// The tidying's rule as a table: the listed backups (newest first), the
// time now and the records' backups in, the offer out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/path_lexical.h"
#include "core/operations/backup_tidy.h"

namespace qm {
namespace {

const Instant kNow = *instantOf("2027-01-31T12:00:00Z");

// A listed backup of target made at createdAt, its one copy size bytes.
struct Made {
    std::string name;
    std::string target;
    std::string createdAt;
    int64_t size = 5000;
};

std::string folderOf(const std::string& name) { return cleanPath("/inst/backups/" + name, kNativeStyle); }
std::string targetOf(const std::string& t) { return cleanPath("/games/" + t + "/mods/T/T.mpq/data", kNativeStyle); }

std::vector<BackupInfo> listing(const std::vector<Made>& made) {
    std::vector<BackupInfo> out;
    for (const Made& m : made) {
        BackupInfo b;
        b.Folder = folderOf(m.name);
        b.Manifest.DataRoot = targetOf(m.target);
        b.Manifest.CreatedAt = m.createdAt;
        b.Manifest.Kind = "BeforeInstall";
        b.Manifest.Entries = {{.Path = "hd/a.json", .Existed = true, .Size = m.size, .SHA256 = "x"}};
        out.push_back(std::move(b));
    }
    return out;
}

std::vector<std::string> offeredNames(const TidyOffer& offer) {
    std::vector<std::string> out;
    for (const BackupInfo& b : offer.Offered) out.push_back(std::string(lastElement(b.Folder)));
    return out;
}

// "n" backups of target a day apart, the newest made daysBefore days before now.
std::vector<Made> daily(const std::string& prefix, const std::string& target, int firstDay, int n) {
    std::vector<Made> out;
    for (int i = 0; i < n; ++i) {
        const int day = firstDay + i;
        // Days before 2027-01-31 in December and November 2026, as the table needs.
        char when[32];
        const int dayOfJan = 31 - day;
        if (dayOfJan >= 1) {
            std::snprintf(when, sizeof when, "2027-01-%02dT12:00:00Z", dayOfJan);
        } else if (dayOfJan + 31 >= 1) {
            std::snprintf(when, sizeof when, "2026-12-%02dT12:00:00Z", dayOfJan + 31);
        } else {
            std::snprintf(when, sizeof when, "2026-11-%02dT12:00:00Z", dayOfJan + 61);
        }
        out.push_back({prefix + std::to_string(day), target, when});
    }
    return out;
}

std::vector<Made> joined(std::initializer_list<std::vector<Made>> parts) {
    std::vector<Made> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct Case {
    const char* what;
    std::vector<Made> listed;
    std::vector<std::string> pending;  // names inside backups
    std::vector<std::string> offered;
};

TEST(BackupTidy, TheRuleKeepsTheOldestOfEachTargetTheMonthAndTheNewestTwenty) {
    const Case cases[] = {
        {"nothing listed", {}, {}, {}},
        // Twenty-one a day apart from 40 days ago: the newest twenty stay, and the
        // twenty-first is its target's oldest.
        {"the newest twenty and the oldest", daily("a", "A", 40, 21), {}, {}},
        // Twenty-three: the twenty-first and twenty-second go; the last is the oldest.
        {"past the newest twenty", daily("a", "A", 40, 23), {}, {"a60", "a61"}},
        // Within the month, however many there are.
        {"every backup of the last 30 days", daily("a", "A", 1, 25), {}, {}},
        // Day 30 exactly is still of the last thirty days; day 31 is not.
        {"the month's edge",
         joined({daily("a", "A", 0, 20), daily("b", "A", 30, 1), daily("c", "A", 31, 1), daily("d", "A", 45, 1)}),
         {},
         {"c31"}},
        // Two targets: each keeps its own oldest, even a year old.
        {"two targets",
         joined({daily("n", "A", 0, 20), daily("a", "A", 50, 3), daily("b", "B", 55, 3)}),
         {},
         {"a50", "a51", "b55", "b56"}},
        // The target is told apart by its path's identity (letter case aside),
        // as the list's mark of the untouched state tells it.
        {"a target spelled twice",
         joined({daily("n", "A", 0, 20), daily("a", "A", 50, 2), {{"z", "a", "2026-10-01T00:00:00Z"}}}),
         {},
         {"a50", "a51"}},
        // A pending record's backup is never offered, however old.
        {"a record's backup", joined({daily("n", "A", 0, 20), daily("a", "A", 50, 4)}), {"a51"}, {"a50", "a52"}},
        // A time that cannot be read is kept; the oldest readable one of its target stays too.
        {"an unreadable time",
         joined({daily("n", "A", 0, 20), daily("a", "A", 50, 3), {{"u", "A", "long ago"}}}),
         {},
         {"a50", "a51"}},
        // Times written under other offsets are compared as instants: by
        // its text each is a minute from noon a month ago.
        {"offsets",
         joined({daily("n", "A", 0, 20),
                 {{"west", "A", "2027-01-01T12:01:00-09:00"}, {"east", "A", "2027-01-01T11:59:00+09:00"}},
                 daily("o", "A", 60, 1)}),
         {},
         {"east"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> pending;
        for (const std::string& p : c.pending) pending.push_back(folderOf(p));
        const TidyOffer offer = tidyOffer(listing(c.listed), kNow, pending);
        EXPECT_EQ(offeredNames(offer), c.offered) << c.what;
        EXPECT_EQ(offer.Bytes, c.offered.size() * 8192u) << c.what;  // 5000 bytes take two clusters
    }
}

TEST(BackupTidy, TheSizeIsTheCopiesInWholeClusters) {
    BackupManifest m;
    m.Entries = {{.Path = "a", .Existed = true, .Size = 1, .SHA256 = "x"},
                 {.Path = "b", .Existed = true, .Size = 4096, .SHA256 = "x"},
                 {.Path = "c", .Existed = true, .Size = 4097, .SHA256 = "x"},
                 {.Path = "d", .Existed = false, .Size = 0, .SHA256 = ""},
                 {.Path = "e", .Existed = true, .Size = 0, .SHA256 = "x"}};
    m.ModFolderEntries = {{.Path = "modinfo.json", .Existed = true, .Size = 100, .SHA256 = "x"}};
    EXPECT_EQ(backupBytesOnDisk(m), 4096u + 4096u + 8192u + 4096u);
}

}  // namespace
}  // namespace qm
