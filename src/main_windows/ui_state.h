#pragma once
// The one record that the window thread and the workers share, guarded by
// the one mutex. The mutex is held only for a copy or an assignment: never
// across a window call, a message box, file work or a wait.

#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/operations/backup_store.h"
#include "core/operations/journal.h"
#include "core/payload/installed_choices.h"
#include "core/payload/source_inspection.h"
#include "main_windows/access_check.h"
#include "main_windows/launcher_view.h"

namespace qm::shell {

// A worker's question waiting for the player's answer: a planned change
// shown before anything is written.
struct PendingQuestion {
    std::string text;
    std::string caption;
    std::promise<bool> answer;  // one yes or no, from the window thread
};

// What a worker that changes a target (install, restore, remove, the undo of
// an interrupted operation) hands to the window when it ends.
struct WriteOutcome {
    std::string backup;  // the backup the operation made, also with an error
    Error err;
    std::string log;   // the failure log, when one was written
    std::string help;  // a Korean line on what to do, after the error
    std::string dataRoot;
    bool firstInstall = false;
    AccessRefusal refusal;             // a folder refused writes before anything was written
    std::vector<std::string> holders;  // programs holding a file the operation could not write
    std::optional<Journal> interrupted;  // the record of an interrupted operation stopped it
    std::vector<std::string> leftBehind;  // after a success: what the next start clears
    // A remove: the target held nothing of this mod; the marker files it
    // kept because someone else changed them; the mod folder itself went.
    bool nothingInstalled = false;
    std::vector<std::string> kept;
    bool modFolderRemoved = false;
    // After a remove that took the mod folder away: the launcher's view of
    // the game, so that -mod can be offered to go too.
    LauncherView launcherAfter;
};

// What a job of the window holds until its own done message frees it.
enum class JobHold {
    Nothing,
    Busy,           // the window's controls (an inspection)
    Writing,        // the controls and the refusal to close (an operation that writes)
    RefreshButton,  // the backup list's button, while the list is read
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
    std::vector<BackupInfo> backups;
    std::shared_ptr<PendingQuestion> question;
    // The outcome of the operation that changed a target; one runs at a time.
    WriteOutcome writeResult;
    // An install or restore worker is running: the window refuses to close,
    // so that no player's file is left half-written.
    bool writing = false;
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
    InstalledChoices installed;
    LauncherView launcher;  // read with the installed choices, of the same generation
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
