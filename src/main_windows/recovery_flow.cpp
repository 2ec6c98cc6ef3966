#include "main_windows/recovery_flow.h"

#include "core/operations/journal.h"
#include "core/operations/record_lifecycle.h"
#include "core/operations/record_lifecycle.h"
#include "core/operations/recovery.h"
#include "core/operations/time_text.h"
#include "main_windows/access_refusal.h"
#include "main_windows/controls.h"
#include "main_windows/install_options.h"
#include "main_windows/list_workers.h"
#include "main_windows/player_notes.h"
#include "main_windows/shell_constants.h"
#include "main_windows/status_line.h"
#include "main_windows/ui_state.h"
#include "main_windows/target_operation.h"
#include "main_windows/window_actions.h"
#include "main_windows/window_state.h"

namespace qm::shell {

namespace {

constexpr char kCaption[] = "중단된 작업";

// The two mutexes are taken in turn, never nested, so uiMutex is not held during the file read.
// The message is posted last, when the result is already in place for its handler.
void findWorker(std::string installerFolder) {
    JournalRead found;
    {
        std::lock_guard record(recordMutex());
        found = readInterrupted(installerFolder);
    }
    {
        std::lock_guard lock(uiMutex());
        uiState().interrupted = std::move(found);
    }
    post(kInterruptedFound);
}

// On the worker, with the recorded target locked.
void recoverOn(WriteOutcome& out, const Journal& journal) {
    RecoveryResult r = RecoverInterrupted(app().installerFolder, journal);
    out.backup = r.BackupFolder;
    out.leftBehind = r.LeftBehind;
    out.err = r.err;
}

std::string offerText(const Journal& j) {
    const char* operation = j.Operation == kOperationInstall ? "설치" : "백업 복구";
    return formatf(
        "지난번 %s 작업이 도중에 중단되었습니다.\n대상: %s\n시작 시각: %s\n\n"
        "대상을 그 작업 전 상태로 되돌릴까요?\n되돌리기 전에 지금 상태도 BeforeRestore 백업으로 남깁니다.",
        operation, j.DataRoot, displayTime(j.StartedAt));
}

bool& deferredCheck() { return windowState().interruptedCheckDeferred; }

void startRecovery(Journal journal) {
    startWriting("중단된 작업을 되돌리는 중...", [j = std::move(journal)] {
        runOnTarget({{}, false, j.DataRoot}, kRecoveryDone,
                    [&](const std::string&, WriteOutcome& out) { recoverOn(out, j); });
    });
}

}  // namespace

void offerUndoBeforeOperation(const Journal& journal, std::string_view refusedStatus) {
    const std::string text = offerText(journal) + "\n\n되돌리기 전에는 설치나 복구를 시작하지 않습니다.";
    if (msgbox(text, kCaption, MB_YESNO | MB_ICONWARNING) == IDYES) return startRecovery(journal);
    showStatus(std::string(refusedStatus));
}

void recheckDeferredInterrupted() {
    bool busy;
    {
        std::lock_guard lock(uiMutex());
        busy = uiState().writing;
    }
    if (!deferredCheck() || busy) return;
    deferredCheck() = false;
    checkInterruptedAtStart();
}

void checkInterruptedAtStart() {
    startJob([folder = app().installerFolder] { findWorker(folder); }, JobHold::Nothing);
}

void onInterruptedFound() {
    JournalRead found;
    bool busy;
    {
        std::lock_guard lock(uiMutex());
        found = std::move(uiState().interrupted);
        uiState().interrupted = {};
        busy = uiState().writing;
    }
    if (busy) {
        // Never dropped: the window asks once the operation has ended.
        deferredCheck() = found.present;
        return;
    }
    // Notes, not the status itself: the backup list, read at the same
    // start, would replace what the player has to know.
    if (!found.present) {
        if (found.err) setStatusNote(StatusNote::Interrupted, std::string(finishedLeftoversText()) + found.err.message());
        return;
    }
    if (found.err) {
        setStatusNote(StatusNote::Interrupted, "중단된 작업의 기록을 읽을 수 없어 되돌리지 않았습니다: " + found.err.message());
        return;
    }
    if (msgbox(offerText(found.journal), kCaption, MB_YESNO | MB_ICONWARNING) != IDYES) {
        setStatusNote(StatusNote::Interrupted, "중단된 작업을 되돌리지 않았습니다. 다음에 시작할 때 다시 묻습니다.");
        return;
    }
    startRecovery(std::move(found.journal));
}

bool stoppedBeforeWriting(const WriteOutcome& r, std::string_view operation, std::string_view failedPrefix,
                          std::string_view caption) {
    if (r.interrupted) {
        offerUndoBeforeOperation(*r.interrupted, interruptedRefusalText(operation));
        return true;
    }
    if (r.refusal.verdict == AccessVerdict::Proceed) return false;
    showAccessRefusal(r.refusal, failedPrefix, caption);
    return true;
}

void onRecoveryDone() {
    const WriteOutcome r = takeOutcome();
    if (stoppedBeforeWriting(r, "되돌리기", "되돌리기 실패: ", kCaption)) return;
    if (r.err) {
        const std::string text = "되돌리기 실패: " + r.err.message();
        report(text, kCaption, MB_ICONERROR);
        return;
    }
    const std::string text = "되돌리기 완료\n되돌리기 직전 백업: " + r.backup + leftBehindNote(r.leftBehind);
    report(text, kCaption, MB_ICONINFORMATION);
    refreshBackups();
}

}  // namespace qm::shell
