// A window that cannot be made whole: the start says why instead of ending
// without a trace, and leaves no half-made window behind.
#include <gtest/gtest.h>

#include <windows.h>

#include "app/player_notes.h"
#include "main_windows/window/controls.h"
#include "main_windows/window/shell_constants.h"
#include "main_windows/window/window_layout.h"
#include "main_windows/window_proc.h"

namespace qm::shell {
namespace {

// Refuses the creation of the control of this id, as a system short of
// window handles would refuse it.
int refusedId = 0;
LRESULT CALLBACK refuseOneControl(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
        const auto* create = reinterpret_cast<const CBT_CREATEWNDW*>(lParam);
        if (create->lpcs->hwndParent != nullptr &&
            reinterpret_cast<INT_PTR>(create->lpcs->hMenu) == static_cast<INT_PTR>(refusedId)) {
            return 1;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST(WindowStart, AControlThatCannotBeMadeEndsTheStartWithItsReason) {
    UnregisterClassW(kWindowClass, GetModuleHandleW(nullptr));
    refusedId = kStatusLabel;
    HHOOK hook = SetWindowsHookExW(WH_CBT, refuseOneControl, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    const Error err = createUI(wndProc);
    UnhookWindowsHookEx(hook);

    EXPECT_TRUE(err.contains(formatf("CreateWindowEx %d", kStatusLabel))) << err.message();
    EXPECT_EQ(app().main, nullptr);
    EXPECT_EQ(FindWindowW(kWindowClass, nullptr), nullptr);
    // The box that says why runs its own message loop: no quit may wait for it.
    MSG quit;
    EXPECT_FALSE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(startFailureText(err), "설치기 창을 만들 수 없습니다: " + err.message() + "\n잠시 뒤에 설치기를 다시 실행해 보세요.");
    UnregisterClassW(kWindowClass, GetModuleHandleW(nullptr));
}

}  // namespace
}  // namespace qm::shell
