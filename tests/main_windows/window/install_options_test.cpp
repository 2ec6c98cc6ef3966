/*
 * Checks the text that sums up the shrine options and the mutex name derived from a target folder,
 * both compared as plain strings with no window made.
 */
#include <gtest/gtest.h>

#include "main_windows/window/install_options.h"
#include "main_windows/window/window_layout.h"

namespace qm::shell {
namespace {

TEST(InstallOptions, SummaryCountsBonusOnlyForEnabledShrines) {
    ShrineOptions all;
    all.Enabled.fill(true);
    all.ShowBonus.fill(true);
    EXPECT_EQ(optionSummary(all), "자막 ON 10/10, 상승 수치 ON 10/10");
    ShrineOptions none;
    none.ShowBonus.fill(true);
    EXPECT_EQ(optionSummary(none), "자막 ON 0/10, 상승 수치 ON 0/0");
    // Shrines 0 and 1 keep their bonus flag but are disabled, so they leave both bonus counts: 10
    // - 2 = 8 enabled, less shrine 2 gives 7/8.
    ShrineOptions some = all;
    some.Enabled[0] = some.Enabled[1] = false;
    some.ShowBonus[2] = false;
    EXPECT_EQ(optionSummary(some), "자막 ON 8/10, 상승 수치 ON 7/8");
}

TEST(InstallOptions, OneLockNamePerFolderHoweverWritten) {
    const std::wstring name = targetMutexName("C:\\Games\\X\\data");
    EXPECT_EQ(name, targetMutexName("c:/games/x/./DATA"));
    EXPECT_EQ(name, targetMutexName("C:\\Games\\X\\data\\"));
    EXPECT_NE(name, targetMutexName("C:\\Games\\Y\\data"));
    // Asserted, since substr(22) below throws on a name shorter than the 22-character prefix.
    ASSERT_EQ(name.size(), std::wstring(L"Local\\D2R_Data_Target_").size() + 32);
    EXPECT_EQ(name.rfind(L"Local\\D2R_Data_Target_", 0), 0u);
    for (wchar_t c : name.substr(22)) EXPECT_TRUE((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f'));
}

}  // namespace
}  // namespace qm::shell
