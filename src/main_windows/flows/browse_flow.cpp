#include "main_windows/flows/browse_flow.h"

#include <mutex>
#include <string>

#include "main_windows/flows/installed_view.h"
#include "main_windows/flows/job_failure.h"
#include "main_windows/flows/worker_thread.h"
#include "main_windows/system/folder_picker.h"
#include "main_windows/system/game_discovery.h"
#include "main_windows/window/controls.h"
#include "main_windows/window/shell_constants.h"
#include "main_windows/window/ui_state.h"

namespace qm::shell {

// Discovery may wait on a slow SD card or a network share that never
// answers; it runs on a worker, and the picker opens when it is done or
// after this long without its answer, whichever comes first.
constexpr UINT kDiscoveryWaitMs = 1500;

namespace {

void discoveryWorker(std::string typed, unsigned generation) {
    std::string start = browseInitialFolder(typed);
    {
        std::lock_guard lock(uiMutex());
        if (uiState().browseGeneration != generation) return;  // the picker opened without it
        uiState().browseStart = std::move(start);
        uiState().browseStartReady = true;
    }
    post(kBrowseStartReady);
}

}  // namespace

void browseCommand(HWND owner) {
    unsigned generation;
    {
        std::lock_guard lock(uiMutex());
        if (uiState().browsePending) return;
        uiState().browsePending = true;
        uiState().browseStartReady = false;
        generation = ++uiState().browseGeneration;
    }
    SetTimer(owner, kBrowseTimer, kDiscoveryWaitMs, nullptr);
    // Without a worker the picker opens at once, from no suggested folder.
    // A discovery that throws leaves the wait to the timer, which opens the picker.
    if (startWorker([typed = getText(kTargetField), generation] { discoveryWorker(typed, generation); },
                    jobFailure(JobHold::Nothing))) {
        openPendingBrowse(owner);
    }
}

void openPendingBrowse(HWND owner) {
    std::string start;
    {
        std::lock_guard lock(uiMutex());
        UiState& s = uiState();
        if (!s.browsePending) return;
        s.browsePending = false;
        if (s.browseStartReady) start = std::move(s.browseStart);
        ++s.browseGeneration;  // a late answer is dropped
    }
    KillTimer(owner, kBrowseTimer);
    auto chosen = folderDialog(owner, start);
    if (!chosen.ok()) return;
    setText(kTargetField, chosen.value());
    readNamedTarget();
}

}  // namespace qm::shell
