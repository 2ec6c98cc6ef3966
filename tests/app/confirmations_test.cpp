// What the player is asked before an operation writes.
#include <gtest/gtest.h>

#include "app/confirmations.h"

namespace qm::shell {
namespace {

TEST(Confirmations, SummaryCountsBonusOnlyForEnabledShrines) {
    ShrineOptions all;
    all.Enabled.fill(true);
    all.ShowBonus.fill(true);
    EXPECT_EQ(optionSummary(all), "자막 ON 10/10, 상승 수치 ON 10/10");
    ShrineOptions none;
    none.ShowBonus.fill(true);
    EXPECT_EQ(optionSummary(none), "자막 ON 0/10, 상승 수치 ON 0/0");
    ShrineOptions some = all;
    some.Enabled[0] = some.Enabled[1] = false;
    some.ShowBonus[2] = false;
    EXPECT_EQ(optionSummary(some), "자막 ON 8/10, 상승 수치 ON 7/8");
}

}  // namespace
}  // namespace qm::shell
