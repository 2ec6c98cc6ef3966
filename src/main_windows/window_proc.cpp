#include "main_windows/window_proc.h"

#include "core/backup_store.h"
#include "core/source_inspection.h"
#include "main_windows/backup_labels.h"
#include "main_windows/controls.h"
#include "main_windows/folder_picker.h"
#include "main_windows/install_flow.h"
#include "main_windows/installed_view.h"
#include "main_windows/player_notes.h"
#include "main_windows/recovery_flow.h"
#include "main_windows/restore_flow.h"
#include "main_windows/shell_constants.h"
#include "main_windows/status_line.h"
#include "main_windows/ui_state.h"
#include "main_windows/window_layout.h"
#include "main_windows/worker_thread.h"

namespace qm::shell {

void setBusy(bool busy) {
    if (busy) {
        clearStatusNotes();
        (void)dropInstalledRead();
    }
    for (int id : {kTargetField, kBrowseButton, kFirstInstallBox, kInspectButton, kRefreshButton, kRestoreButton}) {
        setEnabled(id, !busy);
    }
    for (size_t i = 0; i < kShrineCount; ++i) {
        setEnabled(captionBox(i), !busy);
        setEnabled(bonusBox(i), !busy);
    }
    bool ready;
    {
        std::lock_guard lock(uiMutex());
        ready = uiState().sourceReady;
    }
    setEnabled(kInstallButton, !busy && ready);
}

namespace {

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
            s.inspectionStatus = formatf("검사 성공: 계약 source %d개 확인", static_cast<long long>(r.value.Fingerprints.size()));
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
        s.backupListStatus = r.err ? "백업 검사 실패: " + r.err.message()
                         : formatf("백업 %d개 확인", static_cast<long long>(r.value.size()));
        s.backups = std::move(r.value);
    }
    post(kBackupListDone);
}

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
    setEnabled(kInstallButton, ready);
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
    if (!backups.empty()) comboSet(kBackupList, 0);
    showStatus(status);
    setEnabled(kRefreshButton, true);
}

// A close while an install or restore writes the player's files would stop
// it halfway; the player is asked to wait instead.
bool refuseCloseWhileWriting() {
    bool writing;
    {
        std::lock_guard lock(uiMutex());
        writing = uiState().writing;
    }
    if (writing) {
        msgbox("설치 또는 복구가 진행 중입니다. 끝난 뒤에 창을 닫아 주세요.", "Quillmere Installer", MB_ICONWARNING);
    }
    return writing;
}

// What the player did to a control that is not a command of its own: chose
// a backup, clicked a shrine box, left the target field.
void noteNotification(unsigned id, unsigned code) {
    if (id == kBackupList && code == CBN_SELCHANGE) onBackupChosen();
    if (id == kTargetField && code == EN_KILLFOCUS) onTargetFieldLeft();
    if (id >= static_cast<unsigned>(kFirstShrineBox) && code == BN_CLICKED) noteShrineBoxClicked(static_cast<int>(id));
}

}  // namespace

void report(std::string_view text, std::string_view caption, UINT icon) {
    showStatus(text);
    msgbox(text, caption, icon);
}

bool refusedInTemporaryFolder(std::string_view caption) {
    if (!app().inTemporaryFolder) return false;
    msgbox(temporaryFolderText(), caption, MB_ICONWARNING);
    return true;
}

void startJob(std::function<void()> job) {
    const Error err = startWorker(std::move(job));
    if (!err) return;
    {
        std::lock_guard lock(uiMutex());
        uiState().writing = false;
    }
    setBusy(false);
    report("작업을 시작할 수 없습니다: " + err.message(), "오류", MB_ICONERROR);
}

void inspectSource() {
    setBusy(true);
    showStatus("설치 원본 검사 중...");
    startJob([folder = app().installerFolder] { inspectionWorker(folder); });
}

void refreshBackups() {
    setEnabled(kRefreshButton, false);
    showStatus("백업 목록 검사 중...");
    startJob([folder = app().installerFolder] { backupListWorker(folder); });
}

LRESULT CALLBACK wndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        case WM_CLOSE:
            if (refuseCloseWhileWriting()) return 0;
            break;
        case WM_DPICHANGED: {
            // Moved to a monitor of another scale: take the suggested size and lay out again.
            const RECT* r = reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(hwnd, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            applyDpi(HIWORD(wParam));
            return 0;
        }
        case WM_COMMAND:
            noteNotification(loword(wParam), HIWORD(wParam));
            switch (loword(wParam)) {
                case kBrowseButton: browseCommand(hwnd); break;
                case kInspectButton: inspectSource(); break;
                case kInstallButton: beginInstall(); break;
                case kRefreshButton: refreshBackups(); break;
                case kRestoreButton: beginRestore(); break;
                default: break;
            }
            return 0;
        case kInspectionDone: onInspectionDone(); return 0;
        case kBackupListDone: onBackupListDone(); return 0;
        case kPlanReady: onPlanReady(); return 0;
        // Each ends an operation, and its boxes are closed when it returns.
        case kInstallDone: onInstallDone(); recheckDeferredInterrupted(); return 0;
        case kRestoreDone: onRestoreDone(); recheckDeferredInterrupted(); return 0;
        case kBrowseStartReady: openPendingBrowse(hwnd); return 0;
        case kInterruptedFound: onInterruptedFound(); return 0;
        case kRecoveryDone: onRecoveryDone(); recheckDeferredInterrupted(); return 0;
        case kInstalledRead: onInstalledRead(); return 0;
        case WM_TIMER:
            if (wParam == kBrowseTimer) {
                openPendingBrowse(hwnd);
                return 0;
            }
            break;
        default: break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace qm::shell
