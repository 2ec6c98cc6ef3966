#pragma once
// Swaps a folder for a link to a bait folder and back, as fast as it can,
// while the code under test works: the way an attacker would try to send
// an elevated installer's writes elsewhere. Under Wine a Unix helper process
// does it (a Unix rename ignores Windows sharing, so only the installer's own
// checks can stop it); the host build does it from a thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace qm::test {

class LinkSwapper {
public:
    // Starts swapping folder, which must exist, for a link to bait.
    LinkSwapper(std::string folder, std::string bait, std::string controlFolder);
    ~LinkSwapper();
    LinkSwapper(const LinkSwapper&) = delete;
    LinkSwapper& operator=(const LinkSwapper&) = delete;

    bool started() const { return started_; }
    // Puts the folder back and waits there until resumed.
    void pause();
    void resume();
    // Puts the folder back for good; the number of swaps made.
    uint64_t stop();

private:
    std::string folder_, bait_, control_;
    bool started_ = false;
    bool stopped_ = false;
    uint64_t swaps_ = 0;
#ifndef _WIN32
    std::atomic<bool> pauseWanted_{false}, paused_{false}, stopWanted_{false};
    std::atomic<uint64_t> count_{0};
    std::thread worker_;
#endif
};

}  // namespace qm::test
