#pragma once
// The one path of every worker that changes a target: the prologue that
// resolves the target, takes its lock, looks for an interrupted operation
// and checks that writing is allowed; the epilogue that hands the outcome to
// the window; and the window side that starts such a worker and takes its
// outcome back.

#include <windows.h>

#include <any>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/operation_descriptors.h"
#include "core/operations/failure_log.h"
#include "core/operations/guarded_operation.h"
#include "core/operations/journal.h"
#include "main_windows/window/ui_state.h"

namespace qm::shell {

// How the worker names its target: as the player typed it (resolved, and
// refused while an interrupted operation waits for its undo), or as the data
// root of the record being undone.
struct TargetRequest {
    std::string typed = {};
    bool firstInstall = false;
    std::string recordedDataRoot = {};  // set only by the undo of an interrupted operation
    bool namedFolderMustExist = false;  // an install: it writes into the folder named
};

// Runs on the worker: the prologue (resolve the target, take its lock, look
// for an interrupted operation, check that writing is allowed), then work
// with the data root when all passed, then the epilogue: the lock released
// on this thread, out into the shared state, the operation's done message
// posted to the window. out.dataRoot is set before work runs.
void runPrepared(const TargetRequest& request, WriteOutcome& out, const std::function<void(const std::string& dataRoot)>& work);

// On the worker: the outcome, of the operation's own type, into the shared
// state, and the operation's done message posted to the window.
void handOverAny(std::any outcome, OperationKind op);
template <class Outcome>
void handOver(Outcome out, OperationKind op) {
    handOverAny(std::any(std::move(out)), op);
}

template <class Outcome>
void runOnTarget(const TargetRequest& request, OperationKind op,
                 const std::function<void(const std::string& dataRoot, Outcome& out)>& work) {
    Outcome out;
    runPrepared(request, out, [&](const std::string& dataRoot) { work(dataRoot, out); });
    // The lock is gone before the window hears of the end, so that its next
    // operation finds the target free.
    handOver(std::move(out), op);
}

// On the worker, after a guarded change: its backup and leftovers into out,
// and on failure the failure log written from report (its error and backup
// filled in here).
void takeChangeOutcome(WriteOutcome& out, const OperationOutcome& result, FailureReport report);

// On the worker: the question shown on the window thread, and the player's
// answer (true for yes) once given. With defaultNo the box's Enter says No.
bool askPlayer(std::string text, std::string caption, bool defaultNo = false);

// Window side: the busy state taken, the operation's status shown, the worker started.
void startWriting(OperationKind op, std::function<void()> work);
// Window side, in the handler of the done message: the outcome taken, the
// window free again. An outcome of another type gives an empty one.
std::any takeAnyOutcome();
template <class Outcome>
Outcome takeOutcome() {
    std::any taken = takeAnyOutcome();
    Outcome* out = std::any_cast<Outcome>(&taken);
    return out != nullptr ? std::move(*out) : Outcome{};
}
// Window side, in the handler of the done message of a change that failed:
// the error with its help, the failure log and the programs holding a file,
// reported in the operation's words, and the target read again.
void reportFailedChange(const WriteOutcome& r, const OperationDescriptor& op);
// Window side, in the handler of kPlanReady: the worker's question asked.
void onQuestionPosed();

}  // namespace qm::shell
