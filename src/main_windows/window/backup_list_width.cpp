#include "main_windows/window/backup_list_width.h"

#include <algorithm>
#include <optional>
#include <string>

#include "app/backup_labels.h"

namespace qm::shell {

namespace {

// The widest of the lines in dc's font; none when one cannot be read or measured.
std::optional<int> widestLineIn(HWND combo, HDC dc) {
    const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    if (count == CB_ERR) return std::nullopt;
    int widest = 0;
    std::wstring text;
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        if (length == CB_ERR) return std::nullopt;
        text.assign(static_cast<size_t>(length) + 1, L'\0');
        const LRESULT got = SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        SIZE extent{};
        if (got == CB_ERR || !GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(got), &extent)) return std::nullopt;
        widest = std::max(widest, static_cast<int>(extent.cx));
    }
    return widest;
}

// The widest of the combo box's lines in the font it draws them with.
std::optional<int> widestLineOf(HWND combo) {
    HDC dc = GetDC(combo);
    if (dc == nullptr) return std::nullopt;
    // Without a font of its own the control draws with the DC's.
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(combo, WM_GETFONT, 0, 0));
    HGDIOBJ previous = font != nullptr ? SelectObject(dc, font) : nullptr;
    std::optional<int> widest;
    if (font == nullptr || previous != nullptr) widest = widestLineIn(combo, dc);
    if (previous != nullptr) SelectObject(dc, previous);
    ReleaseDC(combo, dc);
    return widest;
}

}  // namespace

bool fitDroppedListWidth(HWND combo) {
    const std::optional<int> widest = widestLineOf(combo);
    if (!widest) return false;
    HWND root = GetAncestor(combo, GA_ROOT);
    HWND window = root != nullptr ? root : combo;
    const UINT found = GetDpiForWindow(window);
    const UINT dpi = found != 0 ? found : USER_DEFAULT_SCREEN_DPI;
    // The list's border on each side and the few pixels its items are drawn in from it.
    const int margins =
        2 * (GetSystemMetricsForDpi(SM_CXEDGE, dpi) + MulDiv(3, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI));
    // Room for the bar before it is there: more backups than the list's height
    // would otherwise cover the end of every line.
    const int scrollBar = GetSystemMetricsForDpi(SM_CXVSCROLL, dpi);
    RECT box{};
    if (!GetWindowRect(combo, &box)) return false;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) {
        return false;
    }
    const int width = droppedListWidth(*widest, margins, scrollBar, box.right - box.left,
                                       monitor.rcWork.right - monitor.rcWork.left);
    return SendMessageW(combo, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(width), 0) != CB_ERR;
}

}  // namespace qm::shell
