#include "main_windows/flows/chosen_backup.h"

#include <mutex>

#include "app/backup_choice.h"
#include "main_windows/window/controls.h"
#include "main_windows/window/shell_constants.h"
#include "main_windows/window/ui_state.h"

namespace qm::shell {

std::optional<BackupInfo> selectedBackup() {
    const int index = comboSel(kBackupList);
    std::lock_guard lock(uiMutex());
    const auto& backups = uiState().backups;
    if (index < 0 || static_cast<size_t>(index) >= backups.size()) return std::nullopt;
    return backups[static_cast<size_t>(index)];
}

std::string chosenBackupText(std::string_view folder) {
    const std::optional<BackupInfo> selected = selectedBackup();
    if (!selected || (!folder.empty() && selected->Folder != folder)) return {};
    // The line in the list is for telling backups apart; this one says in
    // words which the player picked, and which holds the untouched state.
    const int index = comboSel(kBackupList);
    std::string untouched;
    {
        std::lock_guard lock(uiMutex());
        if (index >= 0) untouched = untouchedStateNote(uiState().backups, static_cast<size_t>(index));
    }
    return chosenBackupLine(*selected, systemLocalTime) + untouched;
}

}  // namespace qm::shell
