#pragma once
// A job that runs at most once at a time: a request while it runs is merged
// into one more run after it, however many come. Listing the backups is one:
// a listing reads every backup, and an operation's end, a press of Refresh
// and the start may all ask at once.

namespace qm::shell {

class RunMerger {
public:
    // True when the run starts now; false when one runs and this request is
    // merged into the run after it.
    bool request() {
        if (running_) {
            waiting_ = true;
            return false;
        }
        running_ = true;
        return true;
    }
    // The run ended: true when requests came meanwhile, and the one more
    // run they were merged into starts now.
    bool ended() {
        running_ = waiting_;
        waiting_ = false;
        return running_;
    }
    // The run could not start, or ended without its answer: nothing runs
    // and nothing waits, so that the next request starts at once.
    void dropped() { running_ = waiting_ = false; }
    bool running() const { return running_; }

private:
    bool running_ = false;
    bool waiting_ = false;
};

}  // namespace qm::shell
