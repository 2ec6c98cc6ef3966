#pragma once
// The one record that the window thread and the workers share, guarded by
// the one mutex. The mutex is held only for a copy or an assignment: never
// across a window call, a message box, file work or a wait.

#include <windows.h>

#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/backup_store.h"
#include "core/install_plan.h"
#include "core/source_inspection.h"

namespace qm::shell {

// A prepared install waiting for the player's answer.
struct InstallJob {
    std::string selected;  // the target field as typed
    std::string dataRoot;
    bool first = false;
    std::shared_ptr<const InstallPlan> plan;
    std::promise<bool> proceed;  // one yes or no, from the window thread
    HANDLE targetMutex = nullptr;
};

struct InstallOutcome {
    std::string backup;
    Error err;
    std::string log;
};

struct RestoreOutcome {
    std::string backup;
    Error err;
};

struct UiState {
    std::shared_ptr<const SourceSession> sourceSession;
    bool sourceReady = false;
    std::string status;
    std::vector<BackupInfo> backups;
    std::shared_ptr<InstallJob> job;
    InstallOutcome installResult;
    RestoreOutcome restoreResult;
    // An install or restore worker is running: the window refuses to close,
    // so that no player's file is left half-written.
    bool writing = false;
};

UiState& uiState();
std::mutex& uiMutex();

}  // namespace qm::shell
