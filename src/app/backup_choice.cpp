/*
 * Turns a backup's manifest into Korean status text. The creation time becomes an instant, then
 * local time through the clock the caller passes in, then text; a failure on the way travels as an
 * empty optional, which chosenBackupLine replaces with fixed words. systemLocalTime fits that
 * clock parameter and asks the platform layer.
 */
#include "app/backup_choice.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "app/backup_labels.h"
#include "core/files/paths.h"

namespace qm::shell {

namespace {

// What the backup was taken before, by the operation that made it; empty for
// a kind no operation of this installer writes.
std::string_view takenBefore(std::string_view kind) {
    if (kind == kKindBeforeInstall) return "설치 전";
    if (kind == kKindBeforeRestore) return "복구 전";
    if (kind == kKindBeforeRemove) return "제거 전";
    return {};
}

std::optional<std::string> minuteText(std::string_view createdAt, const LocalClock& toLocal) {
    const std::optional<Instant> at = instantOf(createdAt);
    // An empty LocalClock is caught here, since calling an empty std::function throws.
    if (!at || !toLocal) return std::nullopt;
    const std::optional<os::LocalTime> t = toLocal(*at);
    if (!t) return std::nullopt;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", t->year, t->month, t->day, t->hour, t->minute);
    return std::string(buf);
}

}  // namespace

std::string chosenBackupLine(const BackupInfo& backup, const LocalClock& toLocal) {
    const BackupManifest& m = backup.Manifest;
    const std::optional<std::string> minute = minuteText(m.CreatedAt, toLocal);
    std::string line = "선택한 백업: ";
    line += minute ? *minute + "에 만든 " : std::string("만든 시각을 알 수 없는 ");
    const std::string_view before = takenBefore(m.Kind);
    if (!before.empty()) line += std::string(before) + " ";
    line += "백업 (";
    line += m.DataRoot.empty() ? std::string("대상 폴더 기록 없음") : shortTargetOf(m.DataRoot);
    return line + ")";
}

std::string untouchedStateNote(const std::vector<BackupInfo>& backups, size_t index) {
    // Also covers an empty list, where every index is out of range.
    if (index >= backups.size()) return {};
    const std::string& target = backups[index].Manifest.DataRoot;
    if (target.empty()) return {};
    // Higher indexes are older, so one later match rules the note out: for targets A, B, A, index
    // 0 gets none, while 1 and 2 do.
    for (size_t later = index + 1; later < backups.size(); ++later) {
        if (samePath(backups[later].Manifest.DataRoot, target)) return {};
    }
    // The leading space separates this from the line it follows.
    return " 이 대상에서 가장 오래된 백업으로, 이 모드가 오기 전 상태입니다.";
}

std::optional<os::LocalTime> systemLocalTime(const Instant& utc) {
    auto local = os::localTimeAt(utc.seconds, utc.nanoseconds);
    if (!local.ok()) return std::nullopt;
    return local.value();
}

}  // namespace qm::shell
