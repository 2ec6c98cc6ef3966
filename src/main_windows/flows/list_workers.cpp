#include "main_windows/flows/list_workers.h"

#include <mutex>

#include "app/backup_labels.h"
#include "app/control_labels.h"
#include "app/player_notes.h"
#include "base/path_lexical.h"
#include "base/text.h"
#include "core/operations/backup_store.h"
#include "core/payload/mod_info.h"
#include "core/payload/source_inspection.h"
#include "main_windows/flows/chosen_backup.h"
#include "main_windows/flows/installed_view.h"
#include "main_windows/flows/window_actions.h"
#include "main_windows/system/game_discovery.h"
#include "main_windows/system/wine_discovery.h"
#include "main_windows/window/backup_list_width.h"
#include "main_windows/window/controls.h"
#include "main_windows/window/shell_constants.h"
#include "main_windows/window/status_line.h"
#include "main_windows/window/ui_state.h"
#include "main_windows/window/window_controls.h"
#include "main_windows/window/window_focus.h"
#include "main_windows/window/window_state.h"
#include "platform/platform.h"

namespace qm::shell {

namespace {

constexpr std::string_view kListingText = "백업 목록 검사 중...";

// The lines of the backups now listed, and the list behind them with them.
// The backup chosen is the one the player chose while a long listing grew
// the lines, when it is there, else the newest.
void showBackups(std::vector<BackupInfo> backups) {
    {
        std::lock_guard lock(uiMutex());
        uiState().backups = backups;
    }
    comboReset(kBackupList);
    for (const std::string& line : backupLines(backups)) comboAdd(kBackupList, line);
    int select = backups.empty() ? -1 : 0;
    const std::string& chosen = windowState().chosenWhileListing;
    for (size_t i = 0; i < backups.size(); ++i) {
        if (!chosen.empty() && backups[i].Folder == chosen) select = static_cast<int>(i);
    }
    if (select >= 0) comboSet(kBackupList, select);
    // Restore follows whether a backup is there to choose.
    refreshControls();
    // The closed box cuts a long line; the dropped list shows it whole.
    fitDroppedListWidth(control(kBackupList));
}

size_t linesShown() {
    std::lock_guard lock(uiMutex());
    return uiState().backups.size();
}

void inspectionWorker(std::string folder) {
    auto r = ValidateSource(folder);
    {
        std::lock_guard lock(uiMutex());
        UiState& s = uiState();
        if (r.error()) {
            s.sourceSession.reset();
            s.sourceReady = false;
            s.inspectionStatus = withHelp("검사 실패: " + r.error().message(), payloadHelp(r.error()));
        } else {
            s.inspectionStatus = formatf("검사 성공: 계약 source %d개 확인", static_cast<long long>(r.value().Fingerprints.size()));
            s.sourceSession = std::make_shared<const SourceSession>(std::move(r.value()));
            s.sourceReady = true;
        }
    }
    post(kInspectionDone);
}

// The folder the player named for the newest backup, when it is still
// there: a first install's mod folder (mods\<name>), else its data root.
std::string newestTargetOf(const std::vector<BackupInfo>& backups) {
    if (backups.empty()) return {};
    const BackupManifest& m = backups.front().Manifest;
    if (m.DataRoot.empty()) return {};
    const bool firstInstall = !m.ModFolderEntries.empty() && isInModFolder(m.DataRoot);
    const std::string named = firstInstall ? parentPath(modFolderOf(m.DataRoot), kNativeStyle) : m.DataRoot;
    auto st = os::statFollow(m.DataRoot);
    return st.ok() && st.value().isDir ? named : std::string();
}

// While a long listing runs (a first one after an update hashes every
// copy), the list grows with what is checked and the status tells how far.
void reportListing(const std::vector<BackupInfo>& checked, size_t done, size_t total) {
    {
        std::lock_guard lock(uiMutex());
        uiState().listedBackups = checked;
        uiState().listingProgress = formatf("%s 백업 %d개 중 %d개를 검사했습니다.", kListingText,
                                            static_cast<long long>(total), static_cast<long long>(done));
    }
    post(kBackupListProgress);
}

void backupListWorker(std::string folder, bool atStart) {
    auto r = ListBackups(folder, {.report = reportListing});
    const std::string newest = r.error() ? std::string() : newestTargetOf(r.value());
    // Without a backup to name, a start names the game that discovery finds.
    const StartTarget found =
        atStart && newest.empty() ? startTargetOf(detectD2RInstallPaths(currentWineHost())) : StartTarget{};
    {
        std::lock_guard lock(uiMutex());
        UiState& s = uiState();
        s.backupListStatus = r.error() ? "백업 검사 실패: " + r.error().message()
                         : formatf("백업 %d개 확인", static_cast<long long>(r.value().size()));
        s.listedBackups = std::move(r).valueOr({});
        s.listingProgress.clear();
        s.newestBackupTarget = newest;
        s.startTarget = found;
    }
    post(kBackupListDone);
}

// Reads the list on a worker, Refresh off meanwhile.
void startListing() {
    windowState().listGrew = false;
    refreshControls();
    showStatus(std::string(kListingText));
    startJob([folder = app().installerFolder, atStart = !windowState().startTargetTried] { backupListWorker(folder, atStart); },
             JobHold::RefreshButton);
}

}  // namespace

void onInspectionDone() {
    std::string status;
    bool ready;
    {
        std::lock_guard lock(uiMutex());
        status = uiState().inspectionStatus;
        ready = uiState().sourceReady;
    }
    showStatus(status);
    // Read again by the end of the busy state: what is installed is told
    // apart from what changed by the payload's bytes.
    setBusy(false);
    // Inspected from its button, the next step is the install.
    if (ready && focusedControl() == control(kInspectButton)) focusOn(kInstallButton);
    if (ready) msgbox("설치 원본 검사가 완료되었습니다.", kInspectText, MB_ICONINFORMATION);
}

void onBackupListDone() {
    std::vector<BackupInfo> backups;
    std::string status, newest;
    StartTarget found;
    {
        std::lock_guard lock(uiMutex());
        backups = std::move(uiState().listedBackups);
        uiState().listedBackups.clear();
        status = uiState().backupListStatus;
        newest = uiState().newestBackupTarget;
        found = std::move(uiState().startTarget);
        uiState().startTarget = {};
    }
    // A choice among lines that grew stays; otherwise the newest is chosen.
    if (!windowState().listGrew) windowState().chosenWhileListing.clear();
    showBackups(std::move(backups));
    const std::string chosen = std::move(windowState().chosenWhileListing);
    windowState().chosenWhileListing.clear();
    windowState().listGrew = false;
    showStatus(status);
    // The line the choice showed, which the listing's lines replaced.
    if (!chosen.empty()) {
        if (const std::string line = chosenBackupText(chosen); !line.empty()) showStatus(status + "\n" + line);
    }
    // Requests that came while it ran: one more listing, after this one's lines.
    if (windowState().listing.ended()) startListing();
    refreshControls();
    // The first list of a start names the newest backup's target in an empty
    // field, or without one the game that discovery found; nothing else is
    // kept anywhere for it.
    if (windowState().startTargetTried) return;
    windowState().startTargetTried = true;
    if (windowState().busy || !trimSpace(getText(kTargetField)).empty()) return;
    if (newest.empty()) {
        if (found.text.empty()) return;
        setText(kTargetField, found.text);
        setChecked(kFirstInstallBox, found.firstInstall);
        readNamedTarget();
        setStatusNote(StatusNote::Named, found.line);
    } else {
        nameTarget(newest);
    }
    // A named target's next step is its inspection, as at a start with one.
    if (focusedControl() == control(kTargetField)) focusOn(kInspectButton);
}

void onBackupListProgress() {
    std::vector<BackupInfo> checked;
    std::string line;
    {
        std::lock_guard lock(uiMutex());
        checked = std::move(uiState().listedBackups);
        uiState().listedBackups.clear();
        line = std::move(uiState().listingProgress);
        uiState().listingProgress.clear();
    }
    // A report overtaken by the end of its listing has nothing left to show.
    if (line.empty()) return;
    // Lines only ever grow: a list read before stays until this one is longer.
    if (checked.size() > linesShown()) {
        showBackups(std::move(checked));
        windowState().listGrew = true;
    }
    showStatus(line);
}

void inspectSource() {
    setBusy(true);
    showStatus("설치 원본 검사 중...");
    startJob([folder = app().installerFolder] { inspectionWorker(folder); }, JobHold::Busy);
}

void refreshBackups() {
    // Merged while a listing runs: its end starts one more.
    if (!windowState().listing.request()) return;
    startListing();
}


}  // namespace qm::shell
