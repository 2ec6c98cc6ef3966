#pragma once
// At start: an install or restore that a crash or a power loss cut off is
// found by its record, and the player is offered to undo it.

#include <optional>
#include <string_view>

#include "core/journal.h"

namespace qm::shell {

// Looks for the record on a worker; the window asks when there is one.
void checkInterruptedAtStart();

// The record of an interrupted operation, read before an install or restore
// writes anything; none when there is none or it cannot be read (such a
// record is reported at start and never followed).
std::optional<Journal> interruptedRecord();

// An install or restore found that record: the undo is offered again, and
// without it the operation does not start; refusedStatus says so.
void offerUndoBeforeOperation(const Journal& journal, std::string_view refusedStatus);

// A record found while an operation ran is looked for again once the window is idle.
void recheckDeferredInterrupted();

// Handlers of the two private messages.
void onInterruptedFound();
void onRecoveryDone();

}  // namespace qm::shell
