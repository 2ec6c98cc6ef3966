#pragma once
// The line the status shows when the player chooses a backup: when it was
// made by the player's clock, what it was taken before, and its target.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/operations/backup_store.h"
#include "core/operations/time_text.h"
#include "platform/platform.h"

namespace qm::shell {

// The player's clock at an instant; none when it cannot tell.
using LocalClock = std::function<std::optional<os::LocalTime>(const Instant& utc)>;

// "선택한 백업: 2026-12-19 11:45에 만든 설치 전 백업 (Diablo II Resurrected\mods\Talvrin)":
// the manifest's time of creation read as an instant and shown by toLocal to
// the minute; a time that cannot be read, a kind of no known operation or a
// target not recorded each still give a whole sentence.
std::string chosenBackupLine(const BackupInfo& backup, const LocalClock& toLocal);

// After that line, for the oldest listed backup of its target (the list
// runs newest first): that it holds the state before this mod came there;
// empty otherwise, and for a backup that recorded no target.
std::string untouchedStateNote(const std::vector<BackupInfo>& backups, size_t index);

// The system's own conversion into the time zone set now (the seam's).
std::optional<os::LocalTime> systemLocalTime(const Instant& utc);

}  // namespace qm::shell
