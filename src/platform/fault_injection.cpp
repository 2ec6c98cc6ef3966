#include "platform/fault_injection.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace qm::os::fault {

namespace {

struct State {
    std::mutex mutex;
    std::array<uint64_t, static_cast<size_t>(Op::Count)> calls{};
    bool armed = false;
    Op op = Op::Any;
    uint64_t nth = 0;
    bool persistent = false;
    Error err;
    uint64_t injected = 0;
    Op actionOp = Op::Any;
    uint64_t actionNth = 0;
    std::function<void()> action;
    std::vector<uint64_t> freeSpace;
    size_t freeSpaceCalls = 0;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

void failCall(Op op, uint64_t nth, Error err, bool persistent) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.armed = true;
    s.op = op;
    s.nth = nth;
    s.persistent = persistent;
    s.err = std::move(err);
    s.injected = 0;
}

void beforeCall(Op op, uint64_t nth, std::function<void()> action) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.actionOp = op;
    s.actionNth = nth;
    s.action = std::move(action);
}

void setFreeSpace(std::vector<uint64_t> figures) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.freeSpace = std::move(figures);
    s.freeSpaceCalls = 0;
}

std::optional<uint64_t> nextFreeSpace() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (s.freeSpace.empty()) return std::nullopt;
    const size_t i = std::min(s.freeSpaceCalls++, s.freeSpace.size() - 1);
    return s.freeSpace[i];
}

void reset() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.freeSpace.clear();
    s.freeSpaceCalls = 0;
    s.action = nullptr;
    s.calls.fill(0);
    s.armed = false;
    s.err = Error();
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

Error check(Op op) {
    State& s = state();
    std::unique_lock lock(s.mutex);
    const uint64_t own = ++s.calls[static_cast<size_t>(op)];
    const uint64_t any = ++s.calls[static_cast<size_t>(Op::Any)];
    if (s.action && (s.actionOp == op || s.actionOp == Op::Any) &&
        (s.actionOp == Op::Any ? any : own) == s.actionNth) {
        std::function<void()> action = std::move(s.action);
        s.action = nullptr;
        lock.unlock();
        action();  // it may call the seam itself
        lock.lock();
    }
    if (!s.armed || (s.op != Op::Any && s.op != op)) return Error();
    const uint64_t n = s.op == Op::Any ? any : own;
    if (n == s.nth || (s.persistent && n > s.nth)) {
        ++s.injected;
        return s.err;
    }
    return Error();
}

}  // namespace qm::os::fault
