#pragma once
// The backup chosen in the window's list, and the line that names it.

#include <optional>
#include <string>
#include <string_view>

#include "core/operations/backup_store.h"

namespace qm::shell {

// A copy of the backup selected in the list, checked against the list the
// lines show.
std::optional<BackupInfo> selectedBackup();

// The status line that names the backup chosen in the list, or nothing when
// none is chosen or, with folder given, when the chosen one is another.
std::string chosenBackupText(std::string_view folder = {});

}  // namespace qm::shell
