#include "main_windows/flows/target_operation.h"

#include <mutex>

#include "app/player_notes.h"
#include "app/target_model.h"
#include "base/text.h"
#include "core/game/target_resolution.h"
#include "core/operations/record_lifecycle.h"
#include "main_windows/flows/access_check.h"
#include "main_windows/flows/window_actions.h"
#include "main_windows/system/named_mutex.h"
#include "main_windows/window/controls.h"
#include "main_windows/window/operation_messages.h"
#include "main_windows/window/shell_constants.h"
#include "main_windows/window/status_line.h"
#include "main_windows/window/window_state.h"
#include "platform/platform.h"

namespace qm::shell {

namespace {

// An interrupted operation's record stops the operation: one that can be
// read is offered for undo; one that cannot is never replaced, since it may
// be the only way back (a scanner holding it, a read error).
bool stoppedByRecord(WriteOutcome& out) {
    JournalRead found = readInterrupted(app().installerFolder);
    if (!found.present) return false;
    if (found.err) {
        out.err = found.err;
        out.help = unreadableRecordHelp();
    } else {
        out.interrupted = std::move(found.journal);
    }
    return true;
}

// A target ready for writing, locked for as long as this lives.
struct PreparedTarget {
    std::string dataRoot;
    HeldMutex lock;
};

// Nothing comes back when the operation must not start; out then says why
// (an error with its help, a refusal, or the interrupted record).
std::optional<PreparedTarget> prepareTarget(const TargetRequest& request, WriteOutcome& out) {
    const bool undoing = !request.recordedDataRoot.empty();
    std::string dataRoot = request.recordedDataRoot;
    if (!undoing) {
        auto full = os::fullPath(trimSpace(request.typed));
        // This mod's folder emptied of its .mpq folder is completed, as the status offers.
        auto resolved = full.ok() ? resolveOrComplete(full.value(), request.typed, request.firstInstall)
                                  : ResolveTarget(request.typed, request.firstInstall);
        if (resolved.error()) {
            // The folder holding this mod's folder: the window names that one.
            if (full.ok()) out.modFolderInside = modFolderInsideNamed(full.value(), request.firstInstall, resolved.error());
            if (!out.modFolderInside.empty()) return std::nullopt;
            out.err = resolved.error();
            out.help = targetHelp(resolved.error());
            return std::nullopt;
        }
        // A mistyped folder is never laid out, only a game's missing mods folder.
        if (request.firstInstall && full.ok()) {
            out.refusedText = firstInstallFolderRefusal(full.value());
        } else if (request.namedFolderMustExist && full.ok()) {
            out.refusedText = missingFolderRefusal(full.value());
        }
        if (!out.refusedText.empty()) return std::nullopt;
        dataRoot = std::move(resolved.value());
    }
    auto lock = acquireMutex(targetMutexName(dataRoot));
    if (lock.error()) {
        out.err = lock.error();
        out.help = lockHelp(lock.error());
        return std::nullopt;
    }
    PreparedTarget prepared{.dataRoot = std::move(dataRoot), .lock = HeldMutex(lock.value())};
    if (!undoing && stoppedByRecord(out)) return std::nullopt;
    AccessCheckOutcome access = checkAccessBeforeWriting(prepared.dataRoot, request.typed, request.firstInstall);
    if (access.err || access.refusal.verdict != AccessVerdict::Proceed) {
        out.err = access.err;
        out.refusal = std::move(access.refusal);
        return std::nullopt;
    }
    return prepared;
}

}  // namespace

void runPrepared(const TargetRequest& request, WriteOutcome& out, const std::function<void(const std::string& dataRoot)>& work) {
    // From the look for an interrupted record to the close of its own.
    std::lock_guard record(recordMutex());
    if (std::optional<PreparedTarget> target = prepareTarget(request, out)) {
        out.dataRoot = target->dataRoot;
        work(target->dataRoot);
    }
}

void takeChangeOutcome(WriteOutcome& out, const OperationOutcome& result, FailureReport report) {
    if (result.err) {
        report.Err = &result.err;
        report.BackupFolder = result.BackupFolder;
        report.Rollback = "see error";
        out.log = WriteFailureLog(app().installerFolder, report);
    }
    out.err = result.err;
    out.backup = result.BackupFolder;
    out.leftBehind = result.LeftBehind;
}

void handOverAny(std::any outcome, OperationKind op) {
    {
        std::lock_guard lock(uiMutex());
        uiState().question.reset();
        uiState().outcome = std::move(outcome);
    }
    post(doneMessageOf(op));
}

void startWriting(OperationKind op, std::function<void()> work) {
    windowState().running = op;
    setBusy(true);
    showStatus(operationOf(op).texts.busyStatus);
    startJob(std::move(work), JobHold::Writing);
}

bool askPlayer(std::string text, std::string caption, bool defaultNo) {
    auto question = std::make_shared<PendingQuestion>();
    question->text = std::move(text);
    question->caption = std::move(caption);
    question->defaultNo = defaultNo;
    std::future<bool> answer = question->answer.get_future();
    {
        std::lock_guard guard(uiMutex());
        uiState().question = question;
    }
    post(kPlanReady);
    return answer.get();
}

void onQuestionPosed() {
    std::shared_ptr<PendingQuestion> question;
    {
        std::lock_guard lock(uiMutex());
        question = uiState().question;
    }
    if (!question) return;
    const int answer =
        msgbox(question->text, question->caption, MB_YESNO | MB_ICONWARNING | (question->defaultNo ? MB_DEFBUTTON2 : 0));
    question->answer.set_value(answer == IDYES);
}

void reportFailedChange(const WriteOutcome& r, const OperationDescriptor& op) {
    std::string text = withHelp(std::string(op.texts.failedPrefix) + r.err.message(), r.help);
    if (!r.log.empty()) text += "\n\n실패 로그: " + r.log;
    text += holdersNote(r.holders);
    report(text, op.texts.failedCaption, MB_ICONERROR);
}

std::any takeAnyOutcome() {
    std::any out;
    {
        std::lock_guard lock(uiMutex());
        out = std::move(uiState().outcome);
        uiState().outcome.reset();
    }
    windowState().running.reset();
    setBusy(false);
    return out;
}

}  // namespace qm::shell
