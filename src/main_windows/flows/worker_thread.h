#pragma once
// Background work of the window: each job on its own thread that nobody
// waits for.

#include <functional>
#include <string>

#include "base/error.h"

namespace qm::shell {

// What a job threw, as text: the what() of a standard exception
// ("std::bad_alloc"), or a fixed English text for anything else.
using WorkerFailure = std::function<void(const std::string& what)>;

// Starts work on a new thread and forgets it. The thread is a plain Windows
// thread, not a detached std::thread: the MinGW thread library hands a
// detached thread's record to the next new thread while the first one may
// still be exiting, so a job that starts threads of its own could join the
// wrong one or start from a cleared record (seen as a crash at the first
// install under Wine). The work is not run if the thread cannot be made.
// The project's own code throws nothing, but the standard library may (no
// memory), and an exception that leaves a thread ends the process: a last
// guard catches everything, and failed gets its text on the worker thread.
Error startWorker(std::function<void()> work, WorkerFailure failed);

// The text of the exception being handled, for a catch (...) block; never
// throws itself.
std::string thrownText() noexcept;

}  // namespace qm::shell
