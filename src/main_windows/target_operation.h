#pragma once
// The one path of every worker that changes a target: the prologue that
// resolves the target, takes its lock, looks for an interrupted operation
// and checks that writing is allowed; the epilogue that hands the outcome to
// the window; and the window side that starts such a worker and takes its
// outcome back.

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/operations/failure_log.h"
#include "core/operations/guarded_operation.h"
#include "core/operations/journal.h"
#include "main_windows/ui_state.h"

namespace qm::shell {

// How the worker names its target: as the player typed it (resolved, and
// refused while an interrupted operation waits for its undo), or as the data
// root of the record being undone.
struct TargetRequest {
    std::string typed;
    bool firstInstall = false;
    std::string recordedDataRoot;  // set only by the undo of an interrupted operation
};

// Runs on the worker: the prologue (resolve the target, take its lock, look
// for an interrupted operation, check that writing is allowed), then work
// with the data root when all passed, then the epilogue: the lock released
// on this thread, the outcome into the shared state, done posted to the
// window. out.dataRoot is set before work runs.
void runOnTarget(const TargetRequest& request, UINT done,
                 const std::function<void(const std::string& dataRoot, WriteOutcome& out)>& work);

// On the worker, after a guarded change: its backup and leftovers into out,
// and on failure the failure log written from report (its error and backup
// filled in here).
void takeChangeOutcome(WriteOutcome& out, const OperationOutcome& result, FailureReport report);

// On the worker: the outcome into the shared state, done posted to the window.
void handOver(WriteOutcome out, UINT done);

// On the worker: the question shown on the window thread, and the player's
// answer (true for yes) once given.
bool askPlayer(std::string text, std::string caption);

// Window side: the busy state taken, the status shown, the worker started.
void startWriting(std::string_view status, std::function<void()> work);
// Window side, in the handler of done: the outcome taken, the window free again.
WriteOutcome takeOutcome();
// Window side, in the handler of kPlanReady: the worker's question asked.
void onQuestionPosed();

}  // namespace qm::shell
