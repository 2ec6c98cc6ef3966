#include <gtest/gtest.h>

#include "main_windows/install_options.h"
#include "main_windows/window_layout.h"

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
    ShrineOptions some = all;
    some.Enabled[0] = some.Enabled[1] = false;
    some.ShowBonus[2] = false;
    // Two captions are off, leaving 8 of 10. Of those 8, only shrine 2 lacks its bonus: 7 of 8.
    EXPECT_EQ(optionSummary(some), "자막 ON 8/10, 상승 수치 ON 7/8");
}

TEST(InstallOptions, OneLockNamePerFolderHoweverWritten) {
    const std::wstring name = targetMutexName("C:\\Games\\X\\data");
    EXPECT_EQ(name, targetMutexName("c:/games/x/./DATA"));
    EXPECT_EQ(name, targetMutexName("C:\\Games\\X\\data\\"));
    EXPECT_NE(name, targetMutexName("C:\\Games\\Y\\data"));
    ASSERT_EQ(name.size(), std::wstring(L"Local\\D2R_Data_Target_").size() + 32);
    EXPECT_EQ(name.rfind(L"Local\\D2R_Data_Target_", 0), 0u);
    // The fixed prefix is 22 characters long; lowercase hex digits follow.
    for (wchar_t c : name.substr(22)) EXPECT_TRUE((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f'));
}

// The font keeps one physical size for every pair of system and window DPI:
// the stock font, made for the system DPI, scaled by window over system.
TEST(WindowLayout, FontHeightForEveryDpiPair) {
    struct Case {
        int stock;
        UINT windowDpi, systemDpi;
        int want;
    } cases[] = {
        {-11, 96, 96, -11},
        {-11, 144, 96, -17},   // a 150 % monitor, system at 100 %
        {-17, 96, 144, -11},   // system at 150 %, window on a 100 % monitor
        {-22, 192, 192, -22},
        {-22, 96, 192, -11},
        {-11, 192, 96, -22},
        {-17, 120, 144, -14},
        {-11, 0, 96, -11},     // unknown DPI: unchanged
        {-11, 96, 0, -11},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scaledFontHeight(c.stock, c.windowDpi, c.systemDpi), c.want) << c.windowDpi << "/" << c.systemDpi;
    }
}

}  // namespace
}  // namespace qm::shell
