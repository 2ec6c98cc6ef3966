// The layout's sums: the font at every pair of DPIs and a window kept inside the work area.
#include <gtest/gtest.h>

#include "main_windows/window_layout.h"

namespace qm::shell {
namespace {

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
