#pragma once
// At start: an install or restore that a crash or a power loss cut off is
// found by its record, and the player is offered to undo it.

#include <optional>
#include <string_view>

#include "core/operations/journal.h"
#include "main_windows/ui_state.h"

namespace qm::shell {

// Looks for the record on a worker; the window asks when there is one.
void checkInterruptedAtStart();

// An install or restore found that record: the undo is offered again, and
// without it the operation does not start; refusedStatus says so.
void offerUndoBeforeOperation(const Journal& journal, std::string_view refusedStatus);

// The first answer of a write operation's done handler: the interrupted
// record that stopped it (its undo offered again) or the folder that refused
// writes, shown; false when neither stopped it.
bool stoppedBeforeWriting(const WriteOutcome& outcome, std::string_view operation, std::string_view failedPrefix,
                          std::string_view caption);

// A record found while an operation ran is looked for again once the window is idle.
void recheckDeferredInterrupted();

// Handlers of the two private messages.
void onInterruptedFound();
void onRecoveryDone();

}  // namespace qm::shell
