#pragma once
// A window job that threw, handed over from its worker as the last guard of
// that thread caught it. The window side is onJobFailed (window_actions.h).

#include "main_windows/flows/worker_thread.h"
#include "main_windows/window/ui_state.h"

namespace qm::shell {

// For startWorker, on any worker: what the job threw goes into
// uiState().failedJobs with what the job held, and kJobFailed to the window.
WorkerFailure jobFailure(JobHold hold);

}  // namespace qm::shell
