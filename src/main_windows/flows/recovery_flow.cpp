/*
 * Finds an operation cut off midway and, if the player agrees, puts its target back. A worker
 * reads the journal into the shared UI state and posts; the window thread takes it from there and
 * asks. Yes starts an Undo write on the recorded target, and its outcome comes back through the
 * same early-stop check that an operation's result handler must run before it reports success. A
 * find that arrives during a running operation leaves only a flag, which the recheck turns into a
 * new read.
 */
#include "main_windows/flows/recovery_flow.h"

#include "app/player_notes.h"
#include "core/operations/backup_deletion.h"
#include "core/operations/journal.h"
#include "core/operations/record_lifecycle.h"
#include "core/operations/recovery.h"
#include "core/operations/time_text.h"
#include "main_windows/flows/access_refusal.h"
#include "main_windows/flows/installed_view.h"
#include "main_windows/flows/list_workers.h"
#include "main_windows/flows/target_operation.h"
#include "main_windows/flows/window_actions.h"
#include "main_windows/window/controls.h"
#include "main_windows/window/shell_constants.h"
#include "main_windows/window/status_line.h"
#include "main_windows/window/ui_state.h"
#include "main_windows/window/window_state.h"

namespace qm::shell {

namespace {

std::string_view undoCaption() { return operationOf(OperationKind::Undo).texts.confirmCaption; }

void findWorker(std::string installerFolder) {
    JournalRead found;
    {
        // Held over both the read and the tidying, so other holders of this mutex cannot touch the
        // records between the two steps.
        std::lock_guard record(recordMutex());
        found = readInterrupted(installerFolder);
        // A tidying cut off left what it had taken out of the list: it goes
        // now; what cannot go waits for the next start or tidying.
        (void)finishBackupDeletions(installerFolder);
    }
    {
        // Taken only after the record lock is released, so the two are never held together here.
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
    // A recorded name that matches no known operation gives null; the raw name from the journal is
    // then shown instead.
    const OperationDescriptor* recorded = operationRecordedAs(j.Operation);
    const std::string_view operation = recorded != nullptr ? recorded->texts.interruptedName : std::string_view(j.Operation);
    return formatf(
        "지난번 %s 작업이 도중에 중단되었습니다.\n대상: %s\n시작 시각: %s\n\n"
        "대상을 그 작업 전 상태로 되돌릴까요?\n되돌리기 전에 지금 상태도 BeforeRestore 백업으로 남깁니다.",
        operation, j.DataRoot, displayTime(j.StartedAt));
}

bool& deferredCheck() { return windowState().interruptedCheckDeferred; }

void startRecovery(Journal journal) {
    // The job owns its journal, because the caller's copy may be gone by the time the worker runs.
    startWriting(OperationKind::Undo, [j = std::move(journal)] {
        runOnTarget<WriteOutcome>({.recordedDataRoot = j.DataRoot}, OperationKind::Undo,
                                  [&](const std::string&, WriteOutcome& out) { recoverOn(out, j); });
    });
}

}  // namespace

void offerUndoBeforeOperation(const Journal& journal, std::string_view refusedStatus) {
    const std::string text = offerText(journal) + "\n\n되돌리기 전에는 설치, 복구, 제거를 시작하지 않습니다.";
    if (msgbox(text, undoCaption(), MB_YESNO | MB_ICONWARNING) == IDYES) return startRecovery(journal);
    showStatus(std::string(refusedStatus));
}

void recheckDeferredInterrupted() {
    // While an operation runs the flag stays set, so a later call can still act on it. It is
    // cleared before the check starts, so one deferral gives one check.
    if (!deferredCheck() || windowState().running) return;
    deferredCheck() = false;
    checkInterruptedAtStart();
}

void checkInterruptedAtStart() {
    startJob([folder = app().installerFolder] { findWorker(folder); }, JobHold::Nothing);
}

void onInterruptedFound() {
    JournalRead found;
    {
        std::lock_guard lock(uiMutex());
        found = std::move(uiState().interrupted);
        uiState().interrupted = {};
    }
    if (windowState().running) {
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
    if (msgbox(offerText(found.journal), undoCaption(), MB_YESNO | MB_ICONWARNING) != IDYES) {
        setStatusNote(StatusNote::Interrupted, "중단된 작업을 되돌리지 않았습니다. 다음에 시작할 때 다시 묻습니다.");
        return;
    }
    startRecovery(std::move(found.journal));
}

// True means the outcome has been dealt with and the caller must stop. False only says that
// nothing held the operation back: r.err is still the caller's to check.
bool stoppedBeforeWriting(const WriteOutcome& r, const OperationDescriptor& op) {
    if (r.interrupted) {
        offerUndoBeforeOperation(*r.interrupted, interruptedRefusalText(op.texts.name));
        return true;
    }
    if (!r.modFolderInside.empty()) {
        // Read before nameTarget, which unticks this box; afterwards the text could not tell
        // whether it had been ticked.
        const bool ticked = checked(kFirstInstallBox);
        nameTarget(r.modFolderInside);
        report(modFolderNamedText(r.modFolderInside, ticked) + "\n" + pressAgainText(op.texts.name), op.texts.name, MB_ICONINFORMATION);
        return true;
    }
    if (!r.refusedText.empty()) {
        report(r.refusedText, op.texts.name, MB_ICONWARNING);
        return true;
    }
    if (r.refusal.verdict == AccessVerdict::Proceed) return false;
    showAccessRefusal(r.refusal, op.texts.failedPrefix, op.texts.failedCaption);
    return true;
}

void onRecoveryDone() {
    const OperationDescriptor& op = operationOf(OperationKind::Undo);
    const WriteOutcome r = takeOutcome<WriteOutcome>();
    if (stoppedBeforeWriting(r, op)) return;
    if (r.err) {
        report(std::string(op.texts.failedPrefix) + r.err.message(), op.texts.failedCaption, MB_ICONERROR);
        return;
    }
    // Comes only after a successful undo: the target's contents changed, so earlier box clicks no
    // longer count.
    boxesFollowTheTarget();
    const std::string text = "되돌리기 완료\n되돌리기 직전 백업: " + r.backup + leftBehindNote(r.leftBehind);
    showResult(text);
    msgbox(text, op.texts.doneCaption, MB_ICONINFORMATION);
    refreshBackups();
}

}  // namespace qm::shell
