#pragma once
// What every control of the window is, and what the status says of the
// target, decided in one place from the session: whether a job holds the
// window, whether the payload was inspected, the model of the named target
// and what the process may start. The window only applies it.

#include <string>

#include "app/target_model.h"

namespace qm::shell {

struct SessionState {
    bool busy = false;         // a job holds the window
    bool sourceReady = false;  // the payload was inspected
    bool backupChosen = false;  // a line of the backup list is chosen
    bool listing = false;       // the backups are being listed
    TargetModel target;
    bool aboveThePlayer = false;     // what this process starts runs with more rights than the player's
    bool inTemporaryFolder = false;  // started from the system's temporary folder
    bool underWine = false;          // this process runs in a Wine prefix, which a game may lie outside of
};

struct ControlDecisions {
    // The field, Browse, the first-install box, Inspect and every shrine
    // box: on whenever no job holds the window.
    bool idleControls = false;
    // Refresh: the same, and no listing running, which its press would
    // only join.
    bool refresh = false;
    bool restore = false;  // and a backup chosen: with none there is nothing to restore
    // Tidying old backups: on whenever no job holds the window, with or
    // without a payload or a target; with nothing to tidy its press says so.
    bool tidyBackups = false;
    bool install = false;
    bool remove = false;
    bool play = false;
    bool launchOption = false;
    // The launcher's line (the option's state, and why Play or the option
    // is off), and the target's line; empty when there is nothing to say.
    std::string launchLine;
    std::string targetLine;
};

ControlDecisions decideControls(const SessionState& s);

}  // namespace qm::shell
