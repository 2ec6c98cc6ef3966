/*
 * Runs the two background reads that feed the window: the check of the install source and the list
 * of backups. Each has a starter that disables controls, a worker that stores its result under
 * uiMutex and posts a message, and a handler on the window thread that copies the result out and
 * enables the controls again. The session stored by the inspection is the one an install later
 * works from.
 */
#include "main_windows/list_workers.h"

#include <mutex>

#include "base/text.h"
#include "core/operations/backup_store.h"
#include "core/payload/source_inspection.h"
#include "main_windows/backup_labels.h"
#include "main_windows/controls.h"
#include "main_windows/player_notes.h"
#include "main_windows/shell_constants.h"
#include "main_windows/status_line.h"
#include "main_windows/ui_state.h"
#include "main_windows/window_actions.h"

namespace qm::shell {

namespace {

// Session and flag change together under one lock. A failed inspection also drops the session of
// an earlier good one, so no install can start from it.
void inspectionWorker(std::string folder) {
    auto r = ValidateSource(folder);
    {
        std::lock_guard lock(uiMutex());
        UiState& s = uiState();
        if (r.err) {
            s.sourceSession.reset();
            s.sourceReady = false;
            s.inspectionStatus = withHelp("검사 실패: " + r.err.message(), payloadHelp(r.err));
        } else {
            // Has to come before the move below, which empties the fingerprints counted here.
            s.inspectionStatus = formatf("검사 성공: 계약 source %d개 확인", static_cast<long long>(r.value.Fingerprints.size()));
            // Replaces the pointer, not the object: an install already running keeps the session
            // it started with.
            s.sourceSession = std::make_shared<const SourceSession>(std::move(r.value));
            s.sourceReady = true;
        }
    }
    post(kInspectionDone);
}

void backupListWorker(std::string folder) {
    auto r = ListBackups(folder);
    {
        std::lock_guard lock(uiMutex());
        UiState& s = uiState();
        // Counts the backups before they are moved into the UI state.
        s.backupListStatus = r.err ? "백업 검사 실패: " + r.err.message()
                         : formatf("백업 %d개 확인", static_cast<long long>(r.value.size()));
        s.backups = std::move(r.value);
    }
    post(kBackupListDone);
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
    setBusy(false);
    // Set after setBusy(false), so a failed inspection leaves both buttons off.
    setEnabled(kInstallButton, ready);
    setEnabled(kRemoveButton, ready);
    if (ready) msgbox("설치 원본 검사가 완료되었습니다.", "검사", MB_ICONINFORMATION);
}

void onBackupListDone() {
    std::vector<BackupInfo> backups;
    std::string status;
    {
        std::lock_guard lock(uiMutex());
        backups = uiState().backups;
        status = uiState().backupListStatus;
    }
    comboReset(kBackupList);
    for (const std::string& line : backupLines(backups)) comboAdd(kBackupList, line);
    // The first line is preselected only when there is one.
    if (!backups.empty()) comboSet(kBackupList, 0);
    showStatus(status);
    setEnabled(kRefreshButton, true);
}

void inspectSource() {
    setBusy(true);
    showStatus("설치 원본 검사 중...");
    startJob([folder = app().installerFolder] { inspectionWorker(folder); }, JobHold::Busy);
}

// Disables just the refresh button, which onBackupListDone enables again whether or not the
// listing succeeded.
void refreshBackups() {
    setEnabled(kRefreshButton, false);
    showStatus("백업 목록 검사 중...");
    startJob([folder = app().installerFolder] { backupListWorker(folder); }, JobHold::RefreshButton);
}

}  // namespace qm::shell
