#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>

#include "core/ordered_work.h"
#include "main_windows/worker_thread.h"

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
    for (int i = 0; i < kShortJobs; ++i) {
        ASSERT_FALSE(startWorker([&] { ++shortDone; }));
        if (i % (kShortJobs / kJoiningJobs) != 0) continue;
        ASSERT_FALSE(startWorker([&] {
            for (int round = 0; round < 20; ++round) {
                const Error err = runInOrderOfIndex(8, kFileThreads, [](size_t) { return Error(); });
                if (err) ++failedSteps;
            }
            ++joiningDone;
        }));
    }
    for (int waited = 0; waited < 600 && (shortDone < kShortJobs || joiningDone < kJoiningJobs); ++waited) Sleep(100);
    EXPECT_EQ(shortDone.load(), kShortJobs);
    EXPECT_EQ(joiningDone.load(), kJoiningJobs);
    EXPECT_EQ(failedSteps.load(), 0);
}

}  // namespace
}  // namespace qm::shell
