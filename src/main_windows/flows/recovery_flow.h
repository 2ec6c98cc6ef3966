#pragma once
// At start: an operation that a crash or a power loss cut off is found by
// its record, and the player is offered to undo it.

#include <optional>
#include <string_view>

#include "app/operation_descriptors.h"
#include "core/operations/journal.h"
#include "main_windows/window/ui_state.h"

namespace qm::shell {

// Looks for the record on a worker; the window asks when there is one.
void checkInterruptedAtStart();

// An operation found that record: the undo is offered again, and without
// it the operation does not start; refusedStatus says so.
void offerUndoBeforeOperation(const Journal& journal, std::string_view refusedStatus);

// The first answer of a write operation's done handler: what stopped it
// before anything was planned, shown (the interrupted record, its undo
// offered again; a folder that refused writes; a first install's missing
// folder; the mod folder inside the folder named, which the field then
// names); false when nothing did.
bool stoppedBeforeWriting(const WriteOutcome& outcome, const OperationDescriptor& op);

// A record found while an operation ran is looked for again once the window is idle.
void recheckDeferredInterrupted();

// Handlers of the two private messages.
void onInterruptedFound();
void onRecoveryDone();

}  // namespace qm::shell
