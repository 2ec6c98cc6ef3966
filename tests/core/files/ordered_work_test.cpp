// Steps on a few threads with the outcome of a sequential loop.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "core/files/ordered_work.h"

namespace qm {
namespace {

TEST(OrderedWork, EveryStepRunsOnceWhenNoneFails) {
    for (size_t count : {size_t{0}, size_t{1}, size_t{3}, size_t{200}}) {
        std::vector<std::atomic<int>> runs(count);
        EXPECT_FALSE(runInOrderOfIndex(count, 4, [&](size_t i) {
            ++runs[i];
            return Error();
        }));
        for (size_t i = 0; i < count; ++i) EXPECT_EQ(runs[i], 1) << count << " steps, step " << i;
    }
}

// A slow early failure is reported over a quick later one, and every step
// before the reported failure has run, as in a sequential loop.
TEST(OrderedWork, FirstFailureInIndexOrderWins) {
    struct Case {
        std::set<size_t> failing;
        size_t slow;
        const char* want;
    } cases[] = {
        {{3, 7}, 3, "step 3"},
        {{0}, 0, "step 0"},
        {{40, 41, 99}, 41, "step 40"},
        {{99}, 5, "step 99"},
    };
    for (const Case& c : cases) {
        std::vector<std::atomic<bool>> ran(100);
        Error e = runInOrderOfIndex(100, 4, [&](size_t i) {
            if (i == c.slow) std::this_thread::sleep_for(std::chrono::milliseconds(30));
            ran[i] = true;
            return c.failing.count(i) ? errorf("step %d", static_cast<int>(i)) : Error();
        });
        EXPECT_EQ(e.message(), c.want);
        const size_t first = *c.failing.begin();
        for (size_t i = 0; i < first; ++i) EXPECT_TRUE(ran[i]) << c.want << ": step " << i << " never ran";
    }
}

// Once a failure is known, no later step starts: with the failing step
// alone on its thread for a while, the other threads stop claiming.
TEST(OrderedWork, NoStepStartsAfterAKnownFailure) {
    std::atomic<size_t> started{0};
    Error e = runInOrderOfIndex(1000, 4, [&](size_t i) {
        ++started;
        if (i == 2) return Error::make("step 2");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return Error();
    });
    EXPECT_EQ(e.message(), "step 2");
    // Steps 0 to 2 and at most the three that other threads had begun.
    EXPECT_LE(started.load(), 6u);
}

TEST(OrderedWork, OneThreadIsTheSequentialLoop) {
    std::vector<size_t> order;
    Error e = runInOrderOfIndex(10, 1, [&](size_t i) {
        order.push_back(i);
        return i == 6 ? Error::make("six") : Error();
    });
    EXPECT_EQ(e.message(), "six");
    EXPECT_EQ(order, (std::vector<size_t>{0, 1, 2, 3, 4, 5, 6}));
}

}  // namespace
}  // namespace qm
