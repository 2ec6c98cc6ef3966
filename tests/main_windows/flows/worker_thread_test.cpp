#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>

#include "app/player_notes.h"
#include "core/files/ordered_work.h"
#include "main_windows/flows/job_failure.h"
#include "main_windows/flows/worker_thread.h"
#include "main_windows/window/ui_state.h"

namespace qm::shell {
namespace {

// The window starts short jobs (inspection, backup list, discovery) while a
// long one (install, restore) runs its own threads and joins them. Thread
// records reused too early show here as a crash, a join of the wrong thread
// or a lost job.
TEST(WorkerThreads, ShortJobsBesideJobsThatJoinTheirOwnThreads) {
    constexpr int kShortJobs = 3000;
    constexpr int kJoiningJobs = 20;
    std::atomic<int> shortDone{0};
    std::atomic<int> joiningDone{0};
    std::atomic<int> failedSteps{0};
    std::atomic<int> stepsRun{0};
    constexpr int kRounds = 20, kSteps = 8;
    for (int i = 0; i < kShortJobs; ++i) {
        ASSERT_FALSE(startWorker([&] { ++shortDone; }, {}));
        if (i % (kShortJobs / kJoiningJobs) != 0) continue;
        ASSERT_FALSE(startWorker([&] {
            for (int round = 0; round < kRounds; ++round) {
                const Error err = runInOrderOfIndex(kSteps, kFileThreads, [&](size_t) {
                    ++stepsRun;
                    return Error();
                });
                if (err) ++failedSteps;
            }
            ++joiningDone;
        }, {}));
    }
    for (int waited = 0; waited < 600 && (shortDone < kShortJobs || joiningDone < kJoiningJobs); ++waited) Sleep(100);
    EXPECT_EQ(shortDone.load(), kShortJobs);
    EXPECT_EQ(joiningDone.load(), kJoiningJobs);
    EXPECT_EQ(failedSteps.load(), 0);
    // Every step of every round ran once, on whichever thread: none lost, none twice.
    EXPECT_EQ(stepsRun.load(), kJoiningJobs * kRounds * kSteps);
}

// No job ends the process: whatever it throws, the standard library's lack
// of memory above all, comes back as text while this process goes on.
TEST(WorkerThreads, AJobThatThrowsHandsItsErrorBackAndTheProcessLivesOn) {
    struct Case {
        const char* name;
        std::function<void()> job;
        std::string what;
    } cases[] = {
        {"no memory", [] { throw std::bad_alloc(); }, "std::bad_alloc"},
        {"a standard exception", [] { throw std::runtime_error("disk on fire"); }, "disk on fire"},
        {"something else", [] { throw 42; }, "an exception of unknown type"},
    };
    for (const Case& c : cases) {
        auto told = std::make_shared<std::promise<std::string>>();
        std::future<std::string> what = told->get_future();
        ASSERT_FALSE(startWorker(c.job, [told](const std::string& w) { told->set_value(w); })) << c.name;
        ASSERT_EQ(what.wait_for(std::chrono::seconds(30)), std::future_status::ready) << c.name;
        EXPECT_EQ(what.get(), c.what) << c.name;
    }
    // A job that ends as it should tells nothing. The thread is done with
    // both once it lets go of the last copy of mark.
    std::atomic<bool> failed{false};
    std::promise<void> finished;
    {
        std::shared_ptr<void> mark(nullptr, [&finished](void*) { finished.set_value(); });
        ASSERT_FALSE(startWorker([mark] {}, [&failed, mark](const std::string&) { failed = true; }));
    }
    ASSERT_EQ(finished.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_FALSE(failed.load());
}

// The window's own hand-over: the job that threw is recorded with what it
// held, for the window to free, and told in Korean with the English text.
TEST(WorkerThreads, AWindowJobThatThrowsIsHandedToTheWindowWithWhatItHeld) {
    {
        std::lock_guard lock(uiMutex());
        uiState().failedJobs.clear();
    }
    const WorkerFailure handOver = jobFailure(JobHold::Writing);
    ASSERT_FALSE(startWorker([] { throw std::bad_alloc(); }, [handOver](const std::string& w) { handOver(w); }));
    std::vector<FailedJob> failed;
    for (int waited = 0; waited < 300 && failed.empty(); ++waited) {
        Sleep(100);
        std::lock_guard lock(uiMutex());
        failed = uiState().failedJobs;
    }
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].what, "std::bad_alloc");
    EXPECT_EQ(failed[0].hold, JobHold::Writing);
    EXPECT_EQ(unexpectedFailureText(failed[0].what), "작업 중 예기치 않은 오류가 발생했습니다: std::bad_alloc");
    std::lock_guard lock(uiMutex());
    uiState().failedJobs.clear();
}

}  // namespace
}  // namespace qm::shell
