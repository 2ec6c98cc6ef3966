// The fastest the installer's window can appear: the same window, controls,
// manifest and font, made by the same code, and nothing else. It loads DLLs
// from System32 only, as the installer does: a search that also looks in the
// exe's folder costs time of its own at every load.
#include <windows.h>

#include "main_windows/window/window_layout.h"
#include "platform/system_library.h"

namespace {

LRESULT CALLBACK bareProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    qm::os::restrictDllSearchToSystem();
    if (qm::shell::createUI(bareProcedure)) return 1;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    qm::shell::releaseLayoutFont();
    return 0;
}
