/*
 * Builds the callback that queues a worker's failure text with its hold under the UI lock, then
 * posts, so the entry exists before the message does.
 */
#include "main_windows/flows/job_failure.h"

#include <mutex>

#include "main_windows/window/controls.h"
#include "main_windows/window/shell_constants.h"

namespace qm::shell {

WorkerFailure jobFailure(JobHold hold) {
    return [hold](const std::string& what) {
        {
            std::lock_guard lock(uiMutex());
            uiState().failedJobs.push_back({what, hold});
        }
        post(kJobFailed);
    };
}

}  // namespace qm::shell
