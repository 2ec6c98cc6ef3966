#include "platform/seam_watch.h"

#include <atomic>
#include <mutex>
#include <shared_mutex>

namespace qm::os::watch {

namespace {

std::atomic<bool> inUse{false};
// Held shared by every call told, exclusively while the observer changes, so
// that none is gone while a call still tells it.
std::shared_mutex observerMutex;
Observer* current = nullptr;

template <class Tell>
void tell(Tell tellOne) {
    if (!inUse.load(std::memory_order_relaxed)) return;
    std::shared_lock lock(observerMutex);
    if (current != nullptr) tellOne(*current);
}

}  // namespace

void setObserver(Observer* observer) {
    std::unique_lock lock(observerMutex);
    current = observer;
    inUse.store(observer != nullptr, std::memory_order_relaxed);
}

void before(const Event& event) {
    tell([&](Observer& o) { o.before(event); });
}

void after(const Event& event) {
    tell([&](Observer& o) { o.after(event); });
}

}  // namespace qm::os::watch
