#pragma once
// Test-only: makes chosen calls through the platform seam fail, so that
// every failure path of the logic can be driven without a broken disk.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "base/error.h"
#include "platform/platform.h"

namespace qm::os::fault {

// Makes the nth call (counted from 1 after the last reset) of op fail with
// err: the error stands in for the system call's own answer, and what the
// seam does with an answer (a retry, a second try) follows as it would. A
// persistent fault also fails every later call of op. A group (Op::Rename)
// counts the calls of its kinds together, Op::Any those of every kind.
// Several faults may be armed at once; the first that matches a call decides.
void failCall(Op op, uint64_t nth, Error err, bool persistent = false);

// Lets the nth call of op take effect and then report err, as a disk or a
// network share may: a rename done, a write of only the first half of its
// bytes, a file opened and closed again.
void failAfterEffect(Op op, uint64_t nth, Error err);

// Runs action right before the nth call of op reaches the system, so a test
// can change the world between two steps of an operation.
void beforeCall(Op op, uint64_t nth, std::function<void()> action);

// Makes freeSpace report these figures instead of asking the system: the
// nth call gets the nth figure, later calls the last one.
void setFreeSpace(std::vector<uint64_t> figures);
// The chosen figure for the next freeSpace call, if any.
std::optional<uint64_t> nextFreeSpace();

// Makes the retries of a call that meets a hold give up once window has
// passed instead of about two seconds, so that a test can stand for a hold
// that outlasts them without waiting them out. Reset restores the two seconds.
void shortenHoldRetries(std::chrono::milliseconds window);
// How long the seam retries a call that meets a hold.
std::chrono::milliseconds holdRetryWindow();

// Clears the armed fault, the call counters and a shortened retry window.
void reset();

// Calls of op since the last reset.
uint64_t calls(Op op);

// How many calls the armed faults have failed since the last reset.
uint64_t injected();

// What the hook decided for one call: fail it before its effect, or let it
// act and then report after.
struct Verdict {
    Error before = {};
    Error after = {};
};

// Called by the seam's front once for each call, before its back end is
// asked. Until a test first arms or resets the hook it counts nothing and
// costs one relaxed load.
Verdict enter(Op op);

}  // namespace qm::os::fault
