#include "main_windows/window/window_keyboard.h"

#include "main_windows/window/controls.h"
#include "main_windows/window/window_focus.h"
#include "main_windows/window/window_state.h"

namespace qm::shell {

namespace {

bool isPushButton(HWND h) {
    return h != nullptr && (SendMessageW(h, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

// The dialog manager sends a window that is no dialog IDOK for Enter; this
// window has no default button, so Enter presses the button with the focus,
// as Space does, when the key comes up.
bool pressedWithEnter(const MSG& msg) {
    if (msg.wParam != VK_RETURN || (msg.message != WM_KEYDOWN && msg.message != WM_KEYUP)) return false;
    HWND button = focusedControl();
    if (!isPushButton(button)) return false;
    HWND& down = windowState().focus.enterDownOn;
    if (msg.message == WM_KEYDOWN) {
        // A repeat of a key held down is no new press.
        const bool repeat = (msg.lParam & (1L << 30)) != 0;
        if (!repeat) down = button;
        return true;
    }
    const bool pressedHere = down == button;
    down = nullptr;
    if (pressedHere && IsWindowEnabled(button)) {
        SendMessageW(app().main, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                     reinterpret_cast<LPARAM>(button));
    }
    return true;
}

}  // namespace

bool handleWindowKeys(MSG& msg) {
    HWND main = app().main;
    if (main == nullptr || (msg.hwnd != main && !IsChild(main, msg.hwnd))) return false;
    if (pressedWithEnter(msg)) return true;
    return IsDialogMessageW(main, &msg) != FALSE;
}

}  // namespace qm::shell
