/*
 * Carries the shell's texts and control ids to the Win32 calls on the main window and its
 * children. Outgoing text passes through toWide and ptr, and text read back through os::narrow.
 * Ids are resolved by control at each use, so no handle is stored here. Without the window or the
 * control, setters do nothing and getters return empty, false or CB_ERR.
 */
#include "main_windows/window/controls.h"

#include "base/text.h"
#include "platform/wide.h"

namespace qm::shell {

namespace {

// The pointer is into s, so callers keep the wide string in a local until the Windows call
// returns.
const wchar_t* ptr(const std::wstring& s, bool ok) { return ok ? s.c_str() : nullptr; }

}  // namespace

// Windows would stop at the NUL and show "ab" for "ab\0cd", so such a text is refused whole; ok
// tells it from one that is merely empty.
std::wstring toWide(std::string_view text, bool* ok) {
    const bool clean = text.find('\0') == std::string_view::npos;
    if (ok != nullptr) *ok = clean;
    if (!clean) return {};
    return os::widen(text);
}

HWND makeCtrl(const wchar_t* cls, std::string_view text, DWORD style, int x, int y, int width, int height, int id,
              HFONT font) {
    bool ok = false;
    const std::wstring t = toWide(text, &ok);
    // For a child window the menu parameter holds its id, by which control finds it later.
    HWND h = CreateWindowExW(0, cls, ptr(t, ok), style | WS_CHILD | WS_VISIBLE, x, y, width, height, app().main,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    if (font == nullptr) font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    if (h != nullptr) SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    return h;
}

HWND control(int id) { return app().main == nullptr ? nullptr : GetDlgItem(app().main, id); }

void setText(int id, std::string_view text) {
    HWND h = control(id);
    if (h == nullptr) return;
    bool ok = false;
    const std::wstring t = toWide(text, &ok);
    SetWindowTextW(h, ptr(t, ok));
}

std::string getText(int id) {
    HWND h = control(id);
    if (h == nullptr) return {};
    const int n = GetWindowTextLengthW(h);
    // The length leaves out the terminator: "abc" gives n = 3 and needs four characters.
    std::wstring buf(static_cast<size_t>(n) + 1, L'\0');
    const int got = GetWindowTextW(h, buf.data(), n + 1);
    // Zero means an empty text or a failed read; both end as an empty string.
    buf.resize(static_cast<size_t>(got > 0 ? got : 0));
    return os::narrow(std::wstring_view(buf.c_str(), wcslen(buf.c_str())));
}

void comboAdd(int id, std::string_view text) {
    HWND h = control(id);
    if (h == nullptr) return;
    bool ok = false;
    const std::wstring t = toWide(text, &ok);
    SendMessageW(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ptr(t, ok)));
}

void comboReset(int id) {
    if (HWND h = control(id)) SendMessageW(h, CB_RESETCONTENT, 0, 0);
}

int msgbox(std::string_view text, std::string_view caption, UINT flags) {
    bool okText = false, okCaption = false;
    const std::wstring t = toWide(text, &okText), c = toWide(caption, &okCaption);
    return MessageBoxW(app().main, ptr(t, okText), ptr(c, okCaption), flags);
}

void setChecked(int id, bool on) {
    if (HWND h = control(id)) SendMessageW(h, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool checked(int id) {
    HWND h = control(id);
    // A box in the indeterminate state counts as not checked.
    return h != nullptr && SendMessageW(h, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void setEnabled(int id, bool on) {
    if (HWND h = control(id)) EnableWindow(h, on ? TRUE : FALSE);
}

int comboSel(int id) {
    HWND h = control(id);
    // CB_ERR, which is -1, also stands for a list with nothing selected.
    return h == nullptr ? CB_ERR : static_cast<int>(SendMessageW(h, CB_GETCURSEL, 0, 0));
}

void comboSet(int id, int index) {
    // An index of -1 clears the selection.
    if (HWND h = control(id)) SendMessageW(h, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void post(UINT message) { PostMessageW(app().main, message, 0, 0); }

}  // namespace qm::shell
