#pragma once
// What every handler of the window does alike: the busy state, an outcome
// shown in the status and a box, the refusal to write from the temporary
// folder, and a job started on a worker. Window thread only.

#include <windows.h>

#include <functional>
#include <memory>
#include <string_view>

#include "core/payload/source_inspection.h"
#include "main_windows/window/ui_state.h"

namespace qm::shell {

void setBusy(bool busy);

// An operation's outcome, into the status label and a box of its own.
void report(std::string_view text, std::string_view caption, UINT icon);
// Started from the temporary folder, nothing is written beside the exe: the
// player is told so in a box with this caption, and true comes back.
bool refusedInTemporaryFolder(std::string_view caption);
// The payload as the last inspection found it; null, after a box with this
// caption that asks for an inspection first, when there is none.
std::shared_ptr<const SourceSession> inspectedSource(std::string_view caption);
// Starts a job of the window on a worker; when its thread cannot start,
// nothing ran, so the player is told and the window is free again. A job
// that throws is told of by onJobFailed, which frees what it holds.
void startJob(std::function<void()> job, JobHold hold);
// In the handler of kJobFailed (jobFailure): each job that threw told in a
// box, in Korean with the English text after it, and what it held freed as
// its own done message would have.
void onJobFailed();

}  // namespace qm::shell
