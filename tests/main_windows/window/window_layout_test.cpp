// The layout's sums: the font at every pair of DPIs, a window kept inside the
// work area, and the controls that follow a window wider than its default.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "main_windows/window/controls.h"
#include "main_windows/window/shell_constants.h"
#include "main_windows/window/window_layout.h"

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

// The client area's width beyond its default (765 at 96 DPI, scaled), and
// nothing for a narrower one: no control ever shrinks below its default.
TEST(WindowLayout, ExtraWidthIsWhatTheClientAreaHasBeyondItsDefault) {
    struct Case {
        int clientWidth;
        UINT dpi;
        int want;
    } cases[] = {
        {765, 96, 0},     {766, 96, 1},     {1920, 96, 1155}, {700, 96, 0},    {0, 96, 0},
        {1148, 144, 0},   {1500, 144, 352}, {1147, 144, 0},   {1530, 192, 0},  {2000, 192, 470},
        {956, 120, 0},    {1280, 120, 324},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(extraWidth(c.clientWidth, c.dpi), c.want) << c.clientWidth << " at " << c.dpi;
    }
}

RECT rect(LONG left, LONG top, LONG right, LONG bottom) { return {left, top, right, bottom}; }

bool same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string shown(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// The field grows by the extra width, Browse moves by it, the rest stays.
TEST(WindowLayout, PlacementFollowsTheExtraWidthAsItSays) {
    const ControlPlacement field{kTargetField, 105, 42, 530, 25, kGrowsRight};
    const ControlPlacement browse{kBrowseButton, 645, 41, 100, 27, kMovesRight};
    const ControlPlacement restore{kRestoreButton, 255, 498, 150, 30, kStaysPut};
    struct Case {
        const ControlPlacement& placement;
        int extra;
        UINT dpi;
        RECT want;
    } cases[] = {
        {field, 0, 96, rect(105, 42, 635, 67)},        {field, 400, 96, rect(105, 42, 1035, 67)},
        {browse, 0, 96, rect(645, 41, 745, 68)},       {browse, 400, 96, rect(1045, 41, 1145, 68)},
        {restore, 400, 96, rect(255, 498, 405, 528)},  {field, 0, 144, rect(158, 63, 953, 101)},
        {field, 300, 144, rect(158, 63, 1253, 101)},   {browse, 300, 144, rect(1268, 62, 1418, 103)},
        {restore, 300, 144, rect(383, 747, 608, 792)}, {browse, 470, 192, rect(1760, 82, 1960, 136)},
    };
    for (const Case& c : cases) {
        const RECT got = placedAt(c.placement, c.extra, c.dpi);
        EXPECT_TRUE(same(got, c.want)) << c.placement.id << " +" << c.extra << " at " << c.dpi << ": " << shown(got);
    }
}

// Whatever the DPI and the extra width, Browse keeps the gap it has at the
// default beside the field's right edge, and no height changes.
TEST(WindowLayout, BrowseKeepsItsGapToTheFieldAtEveryWidthAndDpi) {
    const ControlPlacement field{kTargetField, 105, 42, 530, 25, kGrowsRight};
    const ControlPlacement browse{kBrowseButton, 645, 41, 100, 27, kMovesRight};
    for (UINT dpi : {96u, 120u, 144u, 168u, 192u, 240u, 288u}) {
        const RECT fieldAtDefault = placedAt(field, 0, dpi), browseAtDefault = placedAt(browse, 0, dpi);
        const LONG gap = browseAtDefault.left - fieldAtDefault.right;
        EXPECT_GT(gap, 0) << dpi;
        for (int extra : {1, 7, 355, 1155, 2911}) {
            const RECT f = placedAt(field, extra, dpi), b = placedAt(browse, extra, dpi);
            EXPECT_EQ(b.left - f.right, gap) << dpi << " +" << extra;
            EXPECT_EQ(f.right - f.left, fieldAtDefault.right - fieldAtDefault.left + extra) << dpi << " +" << extra;
            EXPECT_EQ(b.right - b.left, browseAtDefault.right - browseAtDefault.left) << dpi << " +" << extra;
            EXPECT_EQ(f.left, fieldAtDefault.left) << dpi << " +" << extra;
            EXPECT_EQ(f.bottom - f.top, fieldAtDefault.bottom - fieldAtDefault.top) << dpi << " +" << extra;
            EXPECT_EQ(b.bottom - b.top, browseAtDefault.bottom - browseAtDefault.top) << dpi << " +" << extra;
        }
    }
}

// The window made here with its real layout, its size messages handed to
// the layout as the installer's own procedure hands them.
LRESULT CALLBACK sizeOnlyProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SIZE) {
        followWindowSize(hwnd);
        return 0;
    }
    if (message == WM_GETMINMAXINFO) {
        limitWindowSize(*reinterpret_cast<MINMAXINFO*>(lParam));
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

RECT controlRect(int id) {
    RECT r{};
    GetWindowRect(control(id), &r);
    MapWindowPoints(nullptr, app().main, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

class LaidOutWindow : public ::testing::Test {
protected:
    void SetUp() override {
        UnregisterClassW(kWindowClass, GetModuleHandleW(nullptr));
        const Error err = createUI(sizeOnlyProcedure);
        ASSERT_FALSE(err) << err.message();
        ASSERT_NE(app().main, nullptr);
        dpi = GetDpiForWindow(app().main);
        if (dpi == 0) dpi = USER_DEFAULT_SCREEN_DPI;
        GetWindowRect(app().main, &window);
    }
    void TearDown() override {
        if (app().main != nullptr) DestroyWindow(app().main);
        app().main = nullptr;
        releaseLayoutFont();
        UnregisterClassW(kWindowClass, GetModuleHandleW(nullptr));
    }
    int scaled(int v) const { return MulDiv(v, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI); }
    // Every control's rectangle in the client area, by id.
    std::vector<std::pair<int, RECT>> everyControl() const {
        std::vector<std::pair<int, RECT>> all;
        for (HWND child = GetWindow(app().main, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
            all.emplace_back(GetDlgCtrlID(child), controlRect(GetDlgCtrlID(child)));
        }
        return all;
    }
    void resizeWindow(int width, int height) const {
        SetWindowPos(app().main, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // What a control should be at this window's width: the default moved or
    // grown by extra for the four that follow, the default for the rest.
    static RECT expected(int id, const RECT& atDefault, int extra) {
        RECT r = atDefault;
        if (id == kBrowseButton) r.left += extra;
        if (id == kTargetField || id == kBrowseButton || id == kStatusLabel || id == kBackupList) r.right += extra;
        return r;
    }
    void expectLaidOutFor(const std::vector<std::pair<int, RECT>>& atDefault, int extra, const char* when) const {
        for (const auto& [id, r] : atDefault) {
            const RECT got = controlRect(id), want = expected(id, r, extra);
            EXPECT_TRUE(same(got, want)) << when << ": " << id << " at " << shown(got) << ", wanted " << shown(want);
        }
    }

    UINT dpi = USER_DEFAULT_SCREEN_DPI;
    RECT window{};
};

// Wider by 200 pixels: the four that follow take them, the rest stays; laid
// out again for its DPI (as on a monitor of another scale), the window keeps
// them; back at its default width, every control is where it started.
TEST_F(LaidOutWindow, ControlsFollowTheWidthAndALayoutForTheDpiKeepsIt) {
    const auto atDefault = everyControl();
    ASSERT_GE(atDefault.size(), 40u);
    RECT client{};
    GetClientRect(app().main, &client);
    ASSERT_EQ(client.right, scaled(765));
    const int width = window.right - window.left, height = window.bottom - window.top;

    resizeWindow(width + 200, height);
    GetClientRect(app().main, &client);
    ASSERT_EQ(client.right, scaled(765) + 200);
    expectLaidOutFor(atDefault, 200, "200 wider");

    applyDpi(dpi);
    expectLaidOutFor(atDefault, 200, "laid out again");

    resizeWindow(width, height);
    expectLaidOutFor(atDefault, 0, "back at the default");
}

// Resized below its default the window stops at it, and so does every control.
TEST_F(LaidOutWindow, TheWindowNeverShrinksBelowItsDefaultSize) {
    const auto atDefault = everyControl();
    const int width = window.right - window.left, height = window.bottom - window.top;
    resizeWindow(200, 150);
    RECT now{};
    GetWindowRect(app().main, &now);
    EXPECT_EQ(now.right - now.left, width);
    EXPECT_EQ(now.bottom - now.top, height);
    RECT client{};
    GetClientRect(app().main, &client);
    EXPECT_EQ(client.right, scaled(765));
    EXPECT_EQ(client.bottom, scaled(570));
    expectLaidOutFor(atDefault, 0, "asked for 200 x 150");

    // Narrower only: the height the player gave is kept, the width is not.
    resizeWindow(width - 100, height + 50);
    GetWindowRect(app().main, &now);
    EXPECT_EQ(now.right - now.left, width);
    EXPECT_EQ(now.bottom - now.top, height + 50);
}

}  // namespace
}  // namespace qm::shell
