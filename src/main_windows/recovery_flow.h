#pragma once
// At start: an install or restore that a crash or a power loss cut off is
// found by its record, and the player is offered to undo it.

namespace qm::shell {

// Looks for the record on a worker; the window asks when there is one.
void checkInterruptedAtStart();

// Handlers of the two private messages.
void onInterruptedFound();
void onRecoveryDone();

}  // namespace qm::shell
