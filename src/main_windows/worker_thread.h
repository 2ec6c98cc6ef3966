#pragma once
// Background work of the window: each job on its own thread that nobody
// waits for.

#include <functional>

#include "base/error.h"

namespace qm::shell {

// Starts work on a new thread and forgets it. The thread is a plain Windows
// thread, not a detached std::thread: the MinGW thread library hands a
// detached thread's record to the next new thread while the first one may
// still be exiting, so a job that starts threads of its own could join the
// wrong one or start from a cleared record (seen as a crash at the first
// install under Wine). The work is not run if the thread cannot be made.
Error startWorker(std::function<void()> work);

}  // namespace qm::shell
