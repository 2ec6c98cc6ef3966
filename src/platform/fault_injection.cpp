/*
 * Decides for each call through the platform seam whether it fails, and whether before or after
 * its effect. Tests arm faults, one action and free-space figures in a single State guarded by its
 * mutex; enter then counts the call, runs the action if it is due and looks for a matching fault.
 * Arming goes through usedState, which sets inUse; until then enter and nextFreeSpace return
 * without taking the lock. The retry window is an atomic outside State, so reading it needs no
 * lock.
 */
#include "platform/fault_injection.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <vector>

namespace qm::os::fault {

namespace {

struct Fault {
    Op op;
    uint64_t nth;
    bool persistent;
    Error err;
    bool afterEffect = false;
};

struct State {
    std::mutex mutex;
    // One slot per Op value, groups and Any included: a RenameIn call raises the slots of
    // RenameIn, Rename and Any.
    std::array<uint64_t, static_cast<size_t>(Op::Count)> calls{};
    std::vector<Fault> faults;
    uint64_t injected = 0;
    Op actionOp = Op::Any;
    uint64_t actionNth = 0;
    std::function<void()> action;
    std::vector<uint64_t> freeSpace;
    size_t freeSpaceCalls = 0;
};

// Virus scanners and the search indexer let go of a file within a moment.
constexpr std::chrono::milliseconds kHoldRetryWindow{2000};
std::atomic<int64_t> retryWindowMs{kHoldRetryWindow.count()};

State& state() {
    static State s;
    return s;
}

// Nothing is counted or failed until a test first arms or resets the hook,
// so that every seam call of the shipped program pays one relaxed load.
std::atomic<bool> inUse{false};

State& usedState() {
    inUse.store(true, std::memory_order_relaxed);
    return state();
}

}  // namespace

void failCall(Op op, uint64_t nth, Error err, bool persistent) {
    State& s = usedState();
    std::lock_guard lock(s.mutex);
    // The last member is left out and keeps its default, so this fault is reported before the call
    // takes effect.
    s.faults.push_back({op, nth, persistent, std::move(err)});
}

void failAfterEffect(Op op, uint64_t nth, Error err) {
    State& s = usedState();
    std::lock_guard lock(s.mutex);
    s.faults.push_back({op, nth, false, std::move(err), true});
}

void beforeCall(Op op, uint64_t nth, std::function<void()> action) {
    State& s = usedState();
    std::lock_guard lock(s.mutex);
    s.actionOp = op;
    s.actionNth = nth;
    s.action = std::move(action);
}

void setFreeSpace(std::vector<uint64_t> figures) {
    State& s = usedState();
    std::lock_guard lock(s.mutex);
    s.freeSpace = std::move(figures);
    s.freeSpaceCalls = 0;
}

std::optional<uint64_t> nextFreeSpace() {
    if (!inUse.load(std::memory_order_relaxed)) return std::nullopt;
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (s.freeSpace.empty()) return std::nullopt;
    // The index stops at the last figure: with two figures, successive calls read 0, 1, 1. The
    // empty check above keeps size() - 1 from wrapping.
    const size_t i = std::min(s.freeSpaceCalls++, s.freeSpace.size() - 1);
    return s.freeSpace[i];
}

void shortenHoldRetries(std::chrono::milliseconds window) {
    (void)usedState();
    // The window can only shrink: asking for 5000 ms still stores 2000.
    retryWindowMs.store(std::min(window, kHoldRetryWindow).count(), std::memory_order_relaxed);
}

std::chrono::milliseconds holdRetryWindow() {
    return std::chrono::milliseconds(retryWindowMs.load(std::memory_order_relaxed));
}

void reset() {
    State& s = usedState();
    retryWindowMs.store(kHoldRetryWindow.count(), std::memory_order_relaxed);
    std::lock_guard lock(s.mutex);
    s.freeSpace.clear();
    s.freeSpaceCalls = 0;
    // actionOp and actionNth may keep old values, since enter reads them only while an action is
    // set.
    s.action = nullptr;
    s.calls.fill(0);
    s.faults.clear();
    s.injected = 0;
}

uint64_t calls(Op op) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.calls[static_cast<size_t>(op)];
}

uint64_t injected() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.injected;
}

Verdict enter(Op op) {
    if (!inUse.load(std::memory_order_relaxed)) return {};
    State& s = state();
    std::unique_lock lock(s.mutex);
    const Op group = groupOf(op);
    const uint64_t own = ++s.calls[static_cast<size_t>(op)];
    // A kind without a group is its own group; raising its slot again would count the call twice.
    const uint64_t inGroup = group != op ? ++s.calls[static_cast<size_t>(group)] : own;
    const uint64_t any = ++s.calls[static_cast<size_t>(Op::Any)];
    // This call's number as each kind that addresses it counts; taken now,
    // since the action below may call the seam itself.
    const auto counted = [&](Op addressed) { return addressed == Op::Any ? any : addressed == op ? own : inGroup; };
    const auto addresses = [&](Op addressed) { return addressed == Op::Any || addressed == op || addressed == group; };
    if (s.action && addresses(s.actionOp) && counted(s.actionOp) == s.actionNth) {
        // Taken out before it runs, so that it runs once and a seam call inside it does not start
        // it again. The lock is released because the mutex is not recursive and such a call locks
        // it too.
        std::function<void()> action = std::move(s.action);
        s.action = nullptr;
        lock.unlock();
        action();  // it may call the seam itself
        lock.lock();
    }
    // Searched after the action, so a fault the action arms can still hit this call, under the
    // numbers taken above.
    for (const Fault& f : s.faults) {
        if (!addresses(f.op)) continue;
        const uint64_t n = counted(f.op);
        // With nth 3, a single fault hits call 3 alone, a persistent one 3, 4, 5 and on.
        if (n == f.nth || (f.persistent && n > f.nth)) {
            ++s.injected;
            if (f.afterEffect) return {.after = f.err};
            return {.before = f.err};
        }
    }
    return {};
}

}  // namespace qm::os::fault
