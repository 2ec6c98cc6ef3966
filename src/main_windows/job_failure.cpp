/*
 * Builds a worker's failure handler, which queues the error under the lock before posting, so the
 * window finds it there.
 */
#include "main_windows/job_failure.h"

#include <mutex>

#include "main_windows/controls.h"
#include "main_windows/shell_constants.h"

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
