#include "main_windows/restore_flow.h"

#include "core/restore.h"
#include "core/target_resolution.h"
#include "main_windows/access_refusal.h"
#include "main_windows/controls.h"
#include "main_windows/game_process.h"
#include "main_windows/install_options.h"
#include "main_windows/named_mutex.h"
#include "main_windows/player_notes.h"
#include "main_windows/shell_constants.h"
#include "main_windows/ui_state.h"
#include "main_windows/window_proc.h"

namespace qm::shell {

namespace {

void finish(RestoreOutcome outcome) {
    {
        std::lock_guard lock(uiMutex());
        uiState().restoreResult = std::move(outcome);
    }
    post(kRestoreDone);
}

void restoreWorker(std::string typedTarget, bool firstInstall, BackupInfo chosen) {
    auto dataRoot = ResolveTarget(typedTarget, firstInstall);
    if (dataRoot.err) return finish({{}, dataRoot.err, {}, {}});
    auto lock = acquireMutex(targetMutexName(dataRoot.value));
    if (lock.err) return finish({{}, lock.err, {}, {}});
    AccessCheckOutcome access = checkAccessBeforeWriting(dataRoot.value, typedTarget, firstInstall);
    if (access.err || access.refusal.verdict != AccessVerdict::Proceed) {
        releaseMutex(lock.value);
        return finish({{}, access.err, std::move(access.refusal), {}});
    }
    RestoreResult r = RestoreBackup(app().installerFolder, dataRoot.value, chosen.Folder);
    releaseMutex(lock.value);
    finish({r.BackupFolder, r.err, {}, holdersAfter(r.err, dataRoot.value, entryPaths(chosen.Manifest.Entries),
                                                   entryPaths(chosen.Manifest.ModFolderEntries))});
}

}  // namespace

void beginRestore() {
    const int index = comboSel(kBackupList);
    BackupInfo chosen;
    bool found = false;
    {
        std::lock_guard lock(uiMutex());
        const auto& backups = uiState().backups;
        if (index >= 0 && static_cast<size_t>(index) < backups.size()) {
            chosen = backups[static_cast<size_t>(index)];
            found = true;
        }
    }
    if (!found) {
        msgbox("복구할 백업을 선택하세요.", "백업 복구", MB_ICONWARNING);
        return;
    }
    const int answer = msgbox(
        "선택한 백업 상태로 되돌립니다.\n\n이 백업 이후 같은 파일에 적용한 다른 모드의 수정도 함께 되돌아갑니다.\n계속할까요?",
        "백업 복구", MB_YESNO | MB_ICONWARNING);
    if (answer != IDYES) return;
    const std::string typedTarget = getText(kTargetField);
    const bool firstInstall = checked(kFirstInstallBox);
    {
        std::lock_guard lock(uiMutex());
        uiState().writing = true;
    }
    setBusy(true);
    setText(kStatusLabel, "백업 복구 준비 중...");
    startJob([=, chosen = std::move(chosen)] { restoreWorker(typedTarget, firstInstall, chosen); });
}

void onRestoreDone() {
    RestoreOutcome r;
    {
        std::lock_guard lock(uiMutex());
        r = std::move(uiState().restoreResult);
        uiState().restoreResult = {};
        uiState().writing = false;
    }
    setBusy(false);
    if (r.refusal.verdict != AccessVerdict::Proceed) {
        showAccessRefusal(r.refusal, "복구 실패: ", "백업 복구");
        return;
    }
    if (r.err) {
        const std::string text = "복구 실패: " + r.err.message() + holdersNote(r.holders);
        report(text, "백업 복구", MB_ICONERROR);
        return;
    }
    const std::string text = "복구 완료\n복구 직전 백업: " + r.backup;
    report(text, "백업 복구", MB_ICONINFORMATION);
    refreshBackups();
}

}  // namespace qm::shell
