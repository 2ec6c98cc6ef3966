// The window at any size: maximised, the field, the status and the backup
// list take the width it gains and Browse stays beside the field; restored,
// every control is back where it was; it never shrinks below its default.
#include "e2e/installer_fixture.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace qm::e2e {
namespace {

// The controls that take the width the window gains.
constexpr int kGrowing[] = {kTargetField, kStatusLabel, kBackupList};

std::string shown(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

bool same(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != 0; }

// Every control's rectangle in the window's client area, by id.
std::map<int, RECT> controlRects(HWND window) {
    std::map<int, RECT> all;
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT r{};
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
        all[GetDlgCtrlID(child)] = r;
    }
    return all;
}

RECT clientRect(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    return r;
}

RECT outerRect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

// The window's thread has handled everything sent to it before.
void settle(HWND window) {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &ignored);
}

// The work area a script gave the screen, when it gave one.
bool expectedWorkArea(RECT& given) {
    char text[64] = {};
    if (GetEnvironmentVariableA("QM_EXPECT_WORKAREA", text, sizeof text) == 0) return false;
    return sscanf(text, "%ld,%ld,%ld,%ld", &given.left, &given.top, &given.right, &given.bottom) == 4;
}

void expectAllAt(HWND window, const std::map<int, RECT>& want, const char* when) {
    const std::map<int, RECT> now = controlRects(window);
    EXPECT_EQ(now.size(), want.size()) << when;
    for (const auto& [id, r] : want) {
        const auto found = now.find(id);
        ASSERT_NE(found, now.end()) << when << ": " << id;
        EXPECT_TRUE(same(found->second, r)) << when << ": " << id << " at " << shown(found->second) << ", was "
                                            << shown(r);
    }
}

TEST_F(InstallerE2E, MaximisedWindowGivesItsWidthToTheFieldTheStatusAndTheList) {
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    InstallerProcess p;
    launch(p);
    const HWND w = p.window();
    const UINT dpi = GetDpiForWindow(w);
    const std::map<int, RECT> atDefault = controlRects(w);
    const RECT clientAtDefault = clientRect(w), outerAtDefault = outerRect(w);
    for (int id : {kTargetField, kBrowseButton, kStatusLabel, kBackupList}) ASSERT_EQ(atDefault.count(id), 1u) << id;

    ShowWindow(w, SW_MAXIMIZE);
    settle(w);
    ASSERT_TRUE(IsZoomed(w));
    const RECT client = clientRect(w);
    const int extra = client.right - clientAtDefault.right;
    EXPECT_GT(extra, 0);

    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(w, MONITOR_DEFAULTTONEAREST), &monitor));
    const RECT work = monitor.rcWork;
    RECT clientOnScreen = client;
    MapWindowPoints(w, nullptr, reinterpret_cast<POINT*>(&clientOnScreen), 2);
    RECT given{};
    if (expectedWorkArea(given)) {
        EXPECT_TRUE(same(work, given)) << shown(work);
        // It fills the work area: its client area reaches the work area's
        // sides and bottom (the frame lies beyond them), under its caption.
        EXPECT_EQ(clientOnScreen.left, work.left) << shown(clientOnScreen);
        EXPECT_EQ(clientOnScreen.right, work.right) << shown(clientOnScreen);
        EXPECT_EQ(clientOnScreen.bottom, work.bottom) << shown(clientOnScreen);
        const RECT outer = outerRect(w);
        EXPECT_LE(outer.top, work.top) << shown(outer);
    }

    // Every control where the player sees it: in the client area, and on
    // the screen in the work area (the list's height is its drop-down's).
    const std::map<int, RECT> maximised = controlRects(w);
    EXPECT_EQ(maximised.size(), atDefault.size());
    for (const auto& [id, r] : maximised) {
        RECT onScreen = r;
        MapWindowPoints(w, nullptr, reinterpret_cast<POINT*>(&onScreen), 2);
        EXPECT_GE(r.left, 0) << id;
        EXPECT_GE(r.top, 0) << id;
        EXPECT_LE(r.right, client.right) << id;
        EXPECT_GE(onScreen.left, work.left) << id;
        EXPECT_GE(onScreen.top, work.top) << id;
        EXPECT_LE(onScreen.right, work.right) << id;
        if (id != kBackupList) {
            EXPECT_LE(r.bottom, client.bottom) << id;
            EXPECT_LE(onScreen.bottom, work.bottom) << id;
        }
    }

    // The field, the status and the list grew by the width the window
    // gained, Browse moved with the field's edge, and nothing else changed.
    for (int id : kGrowing) {
        const RECT was = atDefault.at(id), now = maximised.at(id);
        EXPECT_EQ(now.left, was.left) << id;
        EXPECT_EQ(now.right - now.left, was.right - was.left + extra) << id;
        EXPECT_EQ(now.top, was.top) << id;
        EXPECT_EQ(now.bottom, was.bottom) << id;
    }
    const RECT field = maximised.at(kTargetField), browse = maximised.at(kBrowseButton);
    const RECT fieldWas = atDefault.at(kTargetField), browseWas = atDefault.at(kBrowseButton);
    EXPECT_EQ(browse.left - field.right, browseWas.left - fieldWas.right);
    EXPECT_EQ(browse.right - browse.left, browseWas.right - browseWas.left);
    EXPECT_EQ(browse.top, browseWas.top);
    EXPECT_EQ(browse.bottom, browseWas.bottom);
    EXPECT_EQ(client.right - browse.right, clientAtDefault.right - browseWas.right);  // the same margin on the right
    for (const auto& [id, was] : atDefault) {
        if (id == kTargetField || id == kBrowseButton || id == kStatusLabel || id == kBackupList) continue;
        EXPECT_TRUE(same(maximised.at(id), was)) << id << " at " << shown(maximised.at(id)) << ", was " << shown(was);
    }
    // What the resize left to paint is painted before the picture is taken.
    RedrawWindow(w, nullptr, nullptr, RDW_ALLCHILDREN | RDW_UPDATENOW);
    settle(w);
    EXPECT_TRUE(p.screenshot("maximised_" + std::to_string(dpi) + "dpi"));

    // Restored, the window and every control are as they were.
    ShowWindow(w, SW_RESTORE);
    settle(w);
    EXPECT_FALSE(IsZoomed(w));
    EXPECT_TRUE(same(clientRect(w), clientAtDefault)) << shown(clientRect(w));
    EXPECT_TRUE(same(outerRect(w), outerAtDefault)) << shown(outerRect(w));
    expectAllAt(w, atDefault, "restored");
    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

TEST_F(InstallerE2E, WindowResizedBelowItsDefaultSizeStopsThere) {
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    InstallerProcess p;
    launch(p);
    const HWND w = p.window();
    const std::map<int, RECT> atDefault = controlRects(w);
    const RECT clientAtDefault = clientRect(w), outerAtDefault = outerRect(w);
    for (int id : {kTargetField, kBrowseButton, kStatusLabel, kBackupList}) ASSERT_EQ(atDefault.count(id), 1u) << id;

    SetWindowPos(w, nullptr, 0, 0, 320, 240, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    settle(w);
    const RECT outer = outerRect(w);
    EXPECT_EQ(outer.right - outer.left, outerAtDefault.right - outerAtDefault.left) << shown(outer);
    EXPECT_EQ(outer.bottom - outer.top, outerAtDefault.bottom - outerAtDefault.top) << shown(outer);
    EXPECT_TRUE(same(clientRect(w), clientAtDefault)) << shown(clientRect(w));
    expectAllAt(w, atDefault, "asked for 320 x 240");

    // Wider but lower than the default: the width stays, the height stops.
    const int wider = 240;
    SetWindowPos(w, nullptr, 0, 0, outerAtDefault.right - outerAtDefault.left + wider, 100,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    settle(w);
    const RECT client = clientRect(w);
    EXPECT_EQ(client.right, clientAtDefault.right + wider);
    EXPECT_EQ(client.bottom, clientAtDefault.bottom);
    for (int id : kGrowing) {
        EXPECT_EQ(controlRects(w).at(id).right, atDefault.at(id).right + wider) << id;
    }
    EXPECT_EQ(controlRects(w).at(kBrowseButton).left, atDefault.at(kBrowseButton).left + wider);
    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

}  // namespace
}  // namespace qm::e2e
