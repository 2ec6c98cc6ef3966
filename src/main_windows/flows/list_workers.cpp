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

void backupListWorker(std::string folder, bool atStart) {
    auto r = ListBackups(folder);
    const std::string newest = r.error() ? std::string() : newestTargetOf(r.value());
    // Without a backup to name, a start names the game that discovery finds.
    const StartTarget found =
        atStart && newest.empty() ? startTargetOf(detectD2RInstallPaths(currentWineHost())) : StartTarget{};
    {
        std::lock_guard lock(uiMutex());
        UiState& s = uiState();
        s.backupListStatus = r.error() ? "백업 검사 실패: " + r.error().message()
                         : formatf("백업 %d개 확인", static_cast<long long>(r.value().size()));
        s.backups = std::move(r).valueOr({});
        s.newestBackupTarget = newest;
        s.startTarget = found;
    }
    post(kBackupListDone);
}

// Reads the list on a worker, Refresh off meanwhile.
void startListing() {
    switchControl(kRefreshButton, false);
    showStatus("백업 목록 검사 중...");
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
        backups = uiState().backups;
        status = uiState().backupListStatus;
        newest = uiState().newestBackupTarget;
        found = std::move(uiState().startTarget);
        uiState().startTarget = {};
    }
    comboReset(kBackupList);
    for (const std::string& line : backupLines(backups)) comboAdd(kBackupList, line);
    if (!backups.empty()) comboSet(kBackupList, 0);
    // Restore follows whether a backup is there to choose.
    refreshControls();
    // The closed box cuts a long line; the dropped list shows it whole.
    fitDroppedListWidth(control(kBackupList));
    showStatus(status);
    switchControl(kRefreshButton, !windowState().busy);
    // Requests that came while it ran: one more listing, after this one's lines.
    if (windowState().listing.ended()) startListing();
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
