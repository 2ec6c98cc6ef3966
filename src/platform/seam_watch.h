#pragma once
// Test-only: tells an observer about every change a seam call makes to the
// file system, before it is made and once it is done, so that a test can
// keep what a power cut would lose (writes not yet flushed, renames and
// removals not yet made durable) and take it back.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "platform/platform.h"

namespace qm::os::watch {

enum class Change {
    OpenForWrite,  // a file created, or truncated and opened for writing
    Write,         // bytes written to an open file
    FlushFile,     // a file's bytes forced to the disk
    FlushFolder,   // a folder's entries forced to the disk
    Close,         // a file handle released
    Rename,        // path renamed to `to`, replacing what was there
    Link,          // path given the second name `to`
    Remove,        // a file removed
    MakeFolder,    // a folder and its missing ancestors made
};

struct Event {
    Change change;
    bool done = false;  // after the call: whether it took effect
    std::string_view path;
    std::string_view to = {};
    intptr_t file = -1;  // the handle, for the changes made through one
    const void* data = nullptr;
    size_t size = 0;
};

// before is called right before the system is asked, after each call; the
// observer is called from any thread and must not call the seam itself.
class Observer {
public:
    virtual ~Observer() = default;
    virtual void before(const Event& event) = 0;
    virtual void after(const Event& event) = 0;
};

// One observer at a time; nullptr stops watching. Until a test first sets
// one, each hook below costs one relaxed load.
void setObserver(Observer* observer);

void before(const Event& event);
void after(const Event& event);

inline bool succeeded(const Error& e) { return !e; }
inline bool succeeded(const Result<File>& r) { return r.ok(); }
inline bool succeeded(const Result<Folder>& r) { return r.ok(); }

// Runs call, which makes the change event names, between before and after.
template <class Call>
auto around(Event event, Call call) {
    before(event);
    auto out = call();
    event.done = succeeded(out);
    if constexpr (std::is_same_v<decltype(out), Result<File>>) {
        if (event.done) event.file = out.value().native();
    }
    after(event);
    return out;
}

}  // namespace qm::os::watch
