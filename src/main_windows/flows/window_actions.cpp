/*
 * Holds the steps that the window's handlers share: entering and leaving the busy state,
 * reporting, the checks before an operation, and starting jobs. A job that throws leaves an entry
 * in the shared state, which the failure handler later drains on the window thread, freeing
 * whatever the job's hold stands for. State shared with workers is read under the UI mutex, and
 * boxes are shown after it is released.
 */
#include "main_windows/flows/window_actions.h"

#include <mutex>

#include "app/player_notes.h"
#include "main_windows/flows/installed_view.h"
#include "main_windows/flows/job_failure.h"
#include "main_windows/flows/worker_thread.h"
#include "main_windows/window/controls.h"
#include "main_windows/window/shell_constants.h"
#include "main_windows/window/status_line.h"
#include "main_windows/window/ui_state.h"
#include "main_windows/window/window_controls.h"
#include "main_windows/window/window_focus.h"
#include "main_windows/window/window_state.h"

namespace qm::shell {

namespace {

// The caption of a job that could not start or ended unexpectedly, whatever it was.
constexpr std::string_view kErrorCaption = "오류";

}  // namespace

// No count is kept: one false frees the window however often true was set.
void setBusy(bool busy) {
    if (busy) {
        clearStatusNotes();
        (void)dropInstalledRead();
    }
    windowState().busy = busy;
    refreshControls();
    // The start dropped the read of the target; what the operation did, or
    // why it did not start, changes what the next press does.
    if (!busy) readNamedTarget();
}

void report(std::string_view text, std::string_view caption, UINT icon) {
    showStatus(text);
    msgbox(text, caption, icon);
}

bool refusedInTemporaryFolder(std::string_view caption) {
    if (!app().inTemporaryFolder) return false;
    msgbox(temporaryFolderText(), caption, MB_ICONWARNING);
    return true;
}

// The session and its ready flag are read under one lock so that they belong together. The
// returned pointer shares ownership, so a worker can keep using the session after the shared state
// moves on to another.
std::shared_ptr<const SourceSession> inspectedSource(std::string_view caption) {
    std::shared_ptr<const SourceSession> source;
    bool ready;
    {
        std::lock_guard lock(uiMutex());
        source = uiState().sourceSession;
        ready = uiState().sourceReady;
    }
    if (ready && source) return source;
    msgbox("먼저 [검사]를 완료하세요.", caption, MB_ICONWARNING);
    return nullptr;
}

void startJob(std::function<void()> job, JobHold hold) {
    const Error err = startWorker(std::move(job), jobFailure(hold));
    if (!err) return;
    windowState().running.reset();
    if (hold == JobHold::RefreshButton) windowState().listing.dropped();
    setBusy(false);
    report("작업을 시작할 수 없습니다: " + err.message(), kErrorCaption, MB_ICONERROR);
}

void onJobFailed() {
    std::vector<FailedJob> failed;
    {
        std::lock_guard lock(uiMutex());
        // Takes the whole batch: if two jobs fail before the first message is handled, that call
        // reports both and the next finds an empty list.
        failed.swap(uiState().failedJobs);
        for (const FailedJob& f : failed) {
            // A question belongs to a writing job, so the failure of another kind of job must
            // leave it in place.
            if (f.hold != JobHold::Writing) continue;
            // What takeOutcome and handOver would have freed.
            uiState().question.reset();
        }
    }
    // A separate pass, so that the running operation is cleared before the first box, which lets
    // other messages be handled while it is open.
    for (const FailedJob& f : failed) {
        if (f.hold == JobHold::Writing) windowState().running.reset();
    }
    for (const FailedJob& f : failed) {
        if (f.hold == JobHold::Busy || f.hold == JobHold::Writing) setBusy(false);
        if (f.hold == JobHold::RefreshButton) {
            windowState().listing.dropped();
            refreshControls();
        }
        if (f.hold == JobHold::TargetRead) targetReadEnded();
        report(unexpectedFailureText(f.what), kErrorCaption, MB_ICONERROR);
    }
}

}  // namespace qm::shell
