#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>

#include "core/files/ordered_work.h"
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
    std::atomic<int> stepsRun{0};
    constexpr int kRounds = 20, kSteps = 8;
    for (int i = 0; i < kShortJobs; ++i) {
        ASSERT_FALSE(startWorker([&] { ++shortDone; }));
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
        }));
    }
    for (int waited = 0; waited < 600 && (shortDone < kShortJobs || joiningDone < kJoiningJobs); ++waited) Sleep(100);
    EXPECT_EQ(shortDone.load(), kShortJobs);
    EXPECT_EQ(joiningDone.load(), kJoiningJobs);
    EXPECT_EQ(failedSteps.load(), 0);
    // Every step of every round ran once, on whichever thread: none lost, none twice.
    EXPECT_EQ(stepsRun.load(), kJoiningJobs * kRounds * kSteps);
}

}  // namespace
}  // namespace qm::shell
