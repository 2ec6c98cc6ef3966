/*
 * Carries one install from the button press to the closing message, split between the window
 * thread and a worker. beginInstall collects the player's choices and starts the worker, which
 * resolves and locks the target, builds a plan and then blocks until onPlanReady has asked the
 * player and answered through the job's promise. Results and the job itself change hands in the UI
 * state under its mutex, and a posted message tells the window when to look. Each return of the
 * worker goes through finish with one InstallOutcome, which onInstallDone turns into text before
 * it gives the controls back.
 */
#include "main_windows/install_flow.h"

#include "base/path_lexical.h"
#include "base/text.h"
#include "core/failure_log.h"
#include "core/install_execution.h"
#include "core/mod_info.h"
#include "core/target_resolution.h"
#include "main_windows/access_refusal.h"
#include "main_windows/controls.h"
#include "main_windows/game_process.h"
#include "main_windows/install_options.h"
#include "main_windows/installed_view.h"
#include "main_windows/named_mutex.h"
#include "main_windows/player_notes.h"
#include "main_windows/recovery_flow.h"
#include "main_windows/shell_constants.h"
#include "main_windows/status_line.h"
#include "main_windows/ui_state.h"
#include "main_windows/window_proc.h"
#include "platform/platform.h"

namespace qm::shell {

namespace {

// Drops the job and stores the result under one lock, so the window cannot see a finished result
// beside a job that still seems to want an answer. The message is posted after the lock is gone,
// so its handler can take the mutex at once.
void finish(InstallOutcome outcome) {
    {
        std::lock_guard lock(uiMutex());
        uiState().job.reset();
        uiState().installResult = std::move(outcome);
    }
    post(kInstallDone);
}

// Also used with an empty error: a finished install and a plain access refusal start from it too,
// and the caller then fills in the fields that tell them apart.
InstallOutcome failedWith(Error err, std::string help = {}) {
    InstallOutcome out;
    out.err = std::move(err);
    out.help = std::move(help);
    return out;
}

// The folder holding the .mpq folder of a data root: the one a first install makes.
std::string newModFolder(std::string_view dataRoot) { return parentPath(modFolderOf(dataRoot), kNativeStyle); }

// The folder a first install lays its mod folder out in, when the game would
// not look there: the game reads mods only from its own mods folder.
std::string outsideModsFolder(std::string_view dataRoot) {
    // With the .mpq folder C:\D2R\Mods\Talvrin\Talvrin.mpq, newModFolder gives C:\D2R\Mods\Talvrin
    // and chosen is C:\D2R\Mods; its last part equals "mods" once lowered, so the result is empty.
    // With D:\Games\Talvrin\Talvrin.mpq the last part is "Games" and D:\Games is returned for the
    // warning.
    const std::string chosen = parentPath(newModFolder(dataRoot), kNativeStyle);
    // Without any separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole string
    // is compared.
    const std::string last = chosen.substr(chosen.find_last_of("\\/") + 1);
    return lowerText(last) == "mods" ? std::string() : chosen;
}

// What the player should know before saying yes about this target.
std::string notesFor(const InstallPlan& plan, bool firstInstall) {
    TargetNotes notes;
    if (!firstInstall && isInModFolder(plan.DataRoot)) {
        // A stat that fails for whatever reason counts as missing, and so does a folder that bears
        // the file's name.
        auto st = os::stat(joinPath(modFolderOf(plan.DataRoot), kModInfoFile, kNativeStyle));
        notes.modInfoMissing = !st.ok() || st.value.isDir;
    }
    for (const WriteOp& w : plan.ModFolderWrites) {
        notes.modInfoWritten = joinPath(modFolderOf(plan.DataRoot), w.Rel, kNativeStyle);
    }
    notes.rebuildingTool = rebuildingToolOf(plan.DataRoot);
    notes.gameRunning = processRunningInSession(kGameProcessName);
    if (firstInstall) notes.firstInstallOutsideMods = outsideModsFolder(plan.DataRoot);
    return confirmationNotes(notes);
}

// Runs on the worker thread from start to end. The target mutex has to be released by the thread
// that took it, so each return after acquireMutex releases it here, and does so before finish:
// when the window hears of the end, the target is free again. A new early return must keep that
// order.
void installWorker(std::string typedTarget, bool firstInstall, std::shared_ptr<const SourceSession> source, ShrineOptions options) {
    auto dataRoot = ResolveTarget(typedTarget, firstInstall);
    if (dataRoot.err) return finish(failedWith(dataRoot.err, targetHelp(dataRoot.err)));
    auto lock = acquireMutex(targetMutexName(dataRoot.value));
    if (lock.err) return finish(failedWith(lock.err, lockHelp(lock.err)));
    // An interrupted operation's record would be replaced, and its undo lost.
    if (std::optional<Journal> record = interruptedRecord()) {
        releaseMutex(lock.value);
        InstallOutcome stopped;
        stopped.interrupted = std::move(record);
        return finish(std::move(stopped));
    }
    // The check may end in an error, a refusal, or both; the outcome carries both, and
    // onInstallDone looks at the verdict first.
    AccessCheckOutcome access = checkAccessBeforeWriting(dataRoot.value, typedTarget, firstInstall);
    if (access.err || access.refusal.verdict != AccessVerdict::Proceed) {
        releaseMutex(lock.value);
        InstallOutcome refused = failedWith(access.err);
        refused.refusal = std::move(access.refusal);
        return finish(std::move(refused));
    }

    // Planned only under the target lock, which stays held through the player's answer and the
    // writing, so another installer that takes the same lock cannot come between plan and writes.
    auto plan = BuildInstallPlan(*source, dataRoot.value, options, firstInstall);
    if (plan.err) {
        releaseMutex(lock.value);
        // Recognised by its wording, so this text must stay in step with the error's. The
        // inspected session no longer matches the source; with it dropped, onInstallDone leaves
        // the install button off until a new inspection succeeds.
        if (plan.err.contains("source changed after inspection")) {
            std::lock_guard guard(uiMutex());
            uiState().sourceReady = false;
            uiState().sourceSession.reset();
        }
        return finish(failedWith(plan.err));
    }

    auto job = std::make_shared<InstallJob>();
    job->selected = typedTarget;
    job->dataRoot = dataRoot.value;
    job->firstInstall = firstInstall;
    job->plan = std::make_shared<const InstallPlan>(std::move(plan.value));
    job->targetMutex = lock.value;
    job->notes = notesFor(*job->plan, firstInstall);
    std::future<bool> answer = job->proceed.get_future();
    {
        std::lock_guard guard(uiMutex());
        // Published last, with every field filled and the future already taken, because the window
        // thread may read the job from here on.
        uiState().job = job;
    }
    post(kPlanReady);
    // Waits without a time limit. The worker holds the job too, so clearing the UI state's copy
    // would not break the promise and wake it; only set_value does. A no ends in an empty outcome,
    // which is shown as cancelled.
    if (!answer.get()) {
        releaseMutex(lock.value);
        return finish({});
    }

    InstallResult result = ExecuteInstall(app().installerFolder, *job->plan);
    std::string log;
    if (result.err) {
        // The report points at result.err instead of holding a copy, so it must not outlive
        // result.
        FailureReport report{"install", source->Root, typedTarget, firstInstall, dataRoot.value, &result.err, result.BackupFolder,
                             "see error"};
        log = WriteFailureLog(app().installerFolder, report);
    }
    releaseMutex(lock.value);
    InstallOutcome outcome = failedWith(result.err);
    // onInstallDone tells success from a cancelled install by this field alone: without an error,
    // an empty backup folder reads as cancelled.
    outcome.backup = result.BackupFolder;
    outcome.leftBehind = result.LeftBehind;
    outcome.log = log;
    outcome.dataRoot = dataRoot.value;
    outcome.firstInstall = firstInstall;
    outcome.holders =
        holdersAfter(result.err, job->plan->DataRoot, planRels(job->plan->Writes), planRels(job->plan->ModFolderWrites));
    finish(std::move(outcome));
}

}  // namespace

// Window thread. The controls are read here, and the worker gets copies, so later changes in the
// window do not reach a running install.
void beginInstall() {
    if (refusedInTemporaryFolder("설치")) return;
    const std::string typedTarget = getText(kTargetField);
    const bool firstInstall = checked(kFirstInstallBox);
    const ShrineOptions options = selectedOptions();
    std::shared_ptr<const SourceSession> source;
    bool ready;
    {
        // Session and flag are read under one lock so that they belong to the same inspection. The
        // shared pointer keeps this source alive even if the UI state drops it meanwhile.
        std::lock_guard lock(uiMutex());
        source = uiState().sourceSession;
        ready = uiState().sourceReady;
    }
    if (!ready || !source) {
        msgbox("먼저 [검사]를 완료하세요.", "설치", MB_ICONWARNING);
        return;
    }
    {
        // Set before the worker starts and cleared in onInstallDone, so it covers planning and the
        // question as well as the writes.
        std::lock_guard lock(uiMutex());
        uiState().writing = true;
    }
    setBusy(true);
    showStatus("대상 사전 검사 및 병합 계획 생성 중...");
    startJob([=] { installWorker(typedTarget, firstInstall, source, options); });
}

// Copies the job pointer under the lock and asks without it: the message box runs its own message
// loop for as long as the player thinks, and a held mutex would block the workers all that time.
void onPlanReady() {
    std::shared_ptr<InstallJob> job;
    {
        std::lock_guard lock(uiMutex());
        job = uiState().job;
    }
    if (!job) return;
    const std::string text = formatf(
        "실제 수정 대상:\n%s\n\n%s\n\n현재 target을 기준으로 신단 오버레이의 이 모드 소유 항목만 스마트 병합합니다.\n"
        "쓰기 전에 전체 영향 파일을 백업합니다. 백업은 자동 삭제하지 않습니다.\n설치할까요?",
        job->dataRoot, optionSummary(job->plan->Options));
    const int answer = msgbox(text + job->notes, "설치 확인", MB_YESNO | MB_ICONWARNING);
    // Whatever is not a yes counts as no. The promise takes one value per job, and the worker
    // stays blocked until it comes.
    job->proceed.set_value(answer == IDYES);
}

// The order of the branches matters: a refusal may carry an error as well and has to be shown as a
// refusal, and the cancelled text is right only once all the other cases are ruled out.
void onInstallDone() {
    InstallOutcome r;
    bool ready;
    {
        std::lock_guard lock(uiMutex());
        r = std::move(uiState().installResult);
        uiState().installResult = {};
        uiState().writing = false;
        ready = uiState().sourceReady;
    }
    setBusy(false);
    // After setBusy, so that the state of the source has the last word on this button.
    setEnabled(kInstallButton, ready);
    if (r.interrupted) {
        offerUndoBeforeOperation(*r.interrupted, interruptedRefusalText("설치"));
    } else if (r.refusal.verdict != AccessVerdict::Proceed) {
        showAccessRefusal(r.refusal, "설치 실패: ", "설치 실패");
    } else if (r.err) {
        std::string text = withHelp("설치 실패: " + r.err.message(), r.help);
        if (!r.log.empty()) text += "\n\n실패 로그: " + r.log;
        text += holdersNote(r.holders);
        report(text, "설치 실패", MB_ICONERROR);
    } else if (!r.backup.empty()) {
        const std::string text = "설치 완료\n백업: " + r.backup + leftBehindNote(r.leftBehind);
        if (r.firstInstall) {
            // The next Install or Restore goes to the mod folder just made, as it stands.
            setText(kTargetField, newModFolder(r.dataRoot));
            // Must come before readInstalledChoices, which reads nothing while this box is ticked.
            setChecked(kFirstInstallBox, false);
            setStatusNote(StatusNote::StartHint, std::string(startHintLine()));
        }
        showStatus(text);
        readInstalledChoices();
        msgbox(r.firstInstall ? text + firstInstallStartHint() : text, "설치 완료", MB_ICONINFORMATION);
        // Last, since it puts its own text on the status line; until the box is closed the success
        // text stays there.
        refreshBackups();
    } else {
        showStatus("설치가 취소되었습니다.");
    }
}

}  // namespace qm::shell
