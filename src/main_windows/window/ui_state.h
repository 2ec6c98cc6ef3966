#pragma once
// The one record that the window thread and the workers share, guarded by
// the one mutex. The mutex is held only for a copy or an assignment: never
// across a window call, a message box, file work or a wait.

#include <any>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/launcher_view.h"
#include "app/start_target.h"
#include "app/target_model.h"
#include "app/write_refusal.h"
#include "core/operations/backup_store.h"
#include "core/operations/journal.h"
#include "core/payload/installed_choices.h"
#include "core/payload/source_inspection.h"

namespace qm::shell {

// A worker's question waiting for the player's answer: a planned change
// shown before anything is written.
struct PendingQuestion {
    std::string text;
    std::string caption;
    bool defaultNo = false;     // Enter answers no: the target is one the game will not load
    std::promise<bool> answer;  // one yes or no, from the window thread
};

// What every worker that changes a target (install, restore, remove, the
// undo of an interrupted operation) tells the window when it ends; each
// operation's own outcome adds what only it has.
struct WriteOutcome {
    std::string backup;  // the backup the operation made, also with an error
    Error err;
    std::string log;   // the failure log, when one was written
    std::string help;  // a Korean line on what to do, after the error
    std::string dataRoot;
    AccessRefusal refusal;             // a folder refused writes before anything was written
    std::vector<std::string> holders;  // programs holding a file the operation could not write
    std::optional<Journal> interrupted;  // the record of an interrupted operation stopped it
    std::vector<std::string> leftBehind;  // after a success: what the next start clears
    // Stopped before anything was planned: a Korean refusal shown as it is
    // (a first install's folder that does not exist).
    std::string refusedText;
    // The folder named holds this mod's folder, which the window names
    // instead; nothing was done.
    std::string modFolderInside;
};

// What a job of the window holds until its own done message frees it.
enum class JobHold {
    Nothing,
    Busy,           // the window's controls (an inspection)
    Writing,        // the controls and the refusal to close (an operation that writes)
    RefreshButton,  // the backup list's button, while the list is read
    TargetRead,     // the one read of the named target that may run
};

// A job that threw instead of ending (the last guard of its thread caught
// it): what it threw, and what it held, for the window to free.
struct FailedJob {
    std::string what;
    JobHold hold = JobHold::Nothing;
};

struct UiState {
    std::shared_ptr<const SourceSession> sourceSession;
    bool sourceReady = false;
    // Each worker's own status text, so that a handler never shows the other's.
    std::string inspectionStatus;
    std::string backupListStatus;
    // The list behind the lines shown, changed only by the window's thread
    // together with the lines, so that a chosen line is always its backup.
    std::vector<BackupInfo> backups;
    // What the listing worker read, waiting for the window to show it: the
    // whole list at the end, the backups checked so far while it runs.
    std::vector<BackupInfo> listedBackups;
    std::string listingProgress;
    std::string newestBackupTarget;  // the newest backup's target, when it is still there
    StartTarget startTarget;         // at the first listing without one: the game discovery found
    std::shared_ptr<PendingQuestion> question;
    // The outcome of the operation that ended, of that operation's own type;
    // one runs at a time.
    std::any outcome;
    // Browse pressed, the start folder still being looked for.
    bool browsePending = false;
    bool browseStartReady = false;
    std::string browseStart;
    unsigned browseGeneration = 0;
    // The record of an operation cut off before this start, and the result of undoing it.
    JournalRead interrupted;
    // What the named target has installed, read on a worker; a result of an
    // older generation is dropped.
    unsigned installedGeneration = 0;
    bool installedReady = false;
    TargetModel target;
    // Jobs that threw, in the order they did, until the window has told of them.
    std::vector<FailedJob> failedJobs;
};

UiState& uiState();
std::mutex& uiMutex();

// The operation record beside the installer is read, settled, written and
// closed by one worker at a time: a worker settling a finished operation's
// record must never remove the record of one that started meanwhile. Held by
// workers only (across their file work, never by the window thread).
std::mutex& recordMutex();

}  // namespace qm::shell
