#include "main_windows/window/window_layout.h"
#include "app/control_labels.h"
#include "app/tidy_texts.h"

#include <commctrl.h>

#include <algorithm>
#include <cwchar>
#include <vector>

#include "core/app_info.h"
#include "core/payload/catalogue.h"
#include "main_windows/window/controls.h"
#include "main_windows/window/hangul_font.h"
#include "main_windows/window/shell_constants.h"
#include "main_windows/window/window_state.h"
#include "platform/windows_error.h"

namespace qm::shell {

namespace {

constexpr DWORD kCheckBox = WS_TABSTOP | BS_AUTOCHECKBOX;
// The client area at 96 DPI. Small enough that the whole window fits a
// laptop at 150 % (1280 x 672 logical pixels above the taskbar) and the
// Deck's 1280 x 800 under its panel.
constexpr int kWindowX = 100, kWindowY = 70, kClientWidth = 765, kClientHeight = 570;
// The shrines in two columns of five, row by row in catalogue order, so
// that the tab order goes along the rows as the boxes are created.
constexpr int kShrineTop = 128, kShrineRowHeight = 30, kShrineColumnWidth = 325, kBonusOffset = 185;

std::vector<ControlPlacement>& placements() { return windowState().layout.placements; }
HFONT& scaledFont() { return windowState().layout.scaledFont; }
Error& controlFailure() { return windowState().layout.controlFailure; }

int scaled(int value, UINT dpi) { return MulDiv(value, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI); }

UINT windowDpi(HWND window) {
    const UINT dpi = GetDpiForWindow(window);
    return dpi != 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

void moveTo(HWND control, const RECT& r, UINT flags = 0) {
    SetWindowPos(control, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | flags);
}

// The window's outer size for the client area at dpi.
SIZE windowSize(UINT dpi) {
    RECT r{0, 0, scaled(kClientWidth, dpi), scaled(kClientHeight, dpi)};
    if (!AdjustWindowRectExForDpi(&r, WS_OVERLAPPEDWINDOW, FALSE, 0, dpi)) {
        AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, FALSE, 0);
    }
    return {r.right - r.left, r.bottom - r.top};
}

}  // namespace

RECT fitIntoWorkArea(const RECT& wanted, const RECT& work) {
    const LONG width = wanted.right - wanted.left, height = wanted.bottom - wanted.top;
    LONG left = std::min(wanted.left, work.right - width), top = std::min(wanted.top, work.bottom - height);
    left = std::max(left, work.left);
    top = std::max(top, work.top);
    return {left, top, left + width, top + height};
}

int extraWidth(int clientWidth, UINT dpi) { return std::max(0, clientWidth - scaled(kClientWidth, dpi)); }

RECT placedAt(const ControlPlacement& p, int extra, UINT dpi) {
    RECT r{scaled(p.x, dpi), scaled(p.y, dpi), 0, 0};
    r.right = r.left + scaled(p.width, dpi);
    r.bottom = r.top + scaled(p.height, dpi);
    if (p.follows == kMovesRight) r.left += extra;
    if (p.follows != kStaysPut) r.right += extra;
    return r;
}

namespace {

// Makes each control at its place for the window's DPI, with the font for
// it: one creation, no second pass.
struct Placer {
    UINT dpi;
    HFONT font;

    void operator()(const wchar_t* cls, std::string_view text, DWORD style, int x, int y, int width, int height, int id,
                    WidthFollow follows = kStaysPut) const {
        const ControlPlacement p{id, x, y, width, height, follows};
        placements().push_back(p);
        const RECT r = placedAt(p, 0, dpi);
        if (makeCtrl(cls, text, style, r.left, r.top, r.right - r.left, r.bottom - r.top, id, font) == nullptr &&
            !controlFailure()) {
            controlFailure() = os::systemError(formatf("CreateWindowEx %d", id).c_str(), {}, GetLastError());
        }
    }
};

// The font for a window at dpi (layoutFont): the stock font itself while
// it will do, else one made and kept until the next is made. The one it
// replaces comes back to be freed.
HFONT fontFor(UINT dpi, HFONT* replaced) {
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    *replaced = scaledFont();
    scaledFont() = nullptr;
    LOGFONTW stock{}, wanted{};
    if (GetObjectW(font, sizeof stock, &stock) == sizeof stock && layoutFont(dpi, wanted) &&
        (wanted.lfHeight != stock.lfHeight || wcscmp(wanted.lfFaceName, stock.lfFaceName) != 0)) {
        if (HFONT made = CreateFontIndirectW(&wanted)) font = scaledFont() = made;
    }
    return font;
}

}  // namespace

int scaledFontHeight(int stockHeight, UINT windowDpi, UINT systemDpi) {
    if (windowDpi == 0 || systemDpi == 0) return stockHeight;
    return MulDiv(stockHeight, static_cast<int>(windowDpi), static_cast<int>(systemDpi));
}

bool layoutFont(UINT dpi, LOGFONTW& font) {
    LOGFONTW stock{};
    if (GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof stock, &stock) != sizeof stock) return false;
    // The stock font is made for the system's DPI: a monitor of another
    // scale gets one of the same physical size.
    stock.lfHeight = scaledFontHeight(stock.lfHeight, dpi, GetDpiForSystem());
    // A fresh Wine prefix links no Korean font to it: every Korean letter would be a box.
    font = withHangul(stock);
    return true;
}

void applyDpi(UINT dpi) {
    HFONT previous = nullptr;
    HFONT font = fontFor(dpi, &previous);
    // A window grown wider keeps its width: the layout is for the client
    // area it has now, not the default.
    RECT client{};
    const int extra = app().main != nullptr && GetClientRect(app().main, &client) ? extraWidth(client.right, dpi) : 0;
    for (const ControlPlacement& p : placements()) {
        HWND h = control(p.id);
        if (h == nullptr) continue;
        moveTo(h, placedAt(p, extra, dpi));
        SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
    if (previous != nullptr) DeleteObject(previous);
}

void followWindowSize(HWND window) {
    // The first WM_SIZE comes from CreateWindowEx, before any control; a
    // minimised window keeps its layout for when it comes back.
    if (placements().empty() || IsIconic(window)) return;
    RECT client{};
    if (!GetClientRect(window, &client)) return;
    const UINT dpi = windowDpi(window);
    const int extra = extraWidth(client.right, dpi);
    // Only the controls that follow move; their font stays as applyDpi set it.
    // Each is painted whole again: the status wraps its text to its width,
    // and what it showed at the old width would stay where it was.
    for (const ControlPlacement& p : placements()) {
        if (p.follows == kStaysPut) continue;
        if (HWND h = GetDlgItem(window, p.id)) moveTo(h, placedAt(p, extra, dpi), SWP_NOCOPYBITS);
    }
}

void limitWindowSize(MINMAXINFO& limits) {
    // Asked during CreateWindowEx too, before the window is known here;
    // createUI sizes it afterwards, and the limit holds from then on.
    if (app().main == nullptr) return;
    const SIZE least = windowSize(windowDpi(app().main));
    limits.ptMinTrackSize = {least.cx, least.cy};
}

void releaseLayoutFont() {
    if (scaledFont() != nullptr) DeleteObject(scaledFont());
    scaledFont() = nullptr;
}

Error createUI(WNDPROC procedure) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = procedure;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    wc.hIconSm = wc.hIcon;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    wc.lpszClassName = kWindowClass;
    if (RegisterClassExW(&wc) == 0) return os::systemError("RegisterClassEx", {}, GetLastError());

    const std::wstring title = toWide(formatf(kTitleFormat, kModName, kAppVersion));
    const SIZE atDefault = windowSize(USER_DEFAULT_SCREEN_DPI);
    HWND main = CreateWindowExW(WS_EX_CONTROLPARENT, kWindowClass, title.c_str(), WS_OVERLAPPEDWINDOW, kWindowX, kWindowY, atDefault.cx,
                                atDefault.cy, nullptr, nullptr, instance, nullptr);
    if (main == nullptr) return os::systemError("CreateWindowEx", {}, GetLastError());
    app().main = main;
    controlFailure() = Error();
    placements().clear();

    // The layout is in 96-DPI pixels; on a scaled display the window keeps
    // its physical size and its text stays sharp. It opens wholly inside the
    // work area of its monitor, above the taskbar or the Deck's panel. Sized
    // before its controls exist, so that each is made once, where it stays.
    const UINT dpi = windowDpi(main);
    const SIZE size = windowSize(dpi);
    RECT wanted{scaled(kWindowX, dpi), scaled(kWindowY, dpi), 0, 0};
    wanted.right = wanted.left + size.cx;
    wanted.bottom = wanted.top + size.cy;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (GetMonitorInfoW(MonitorFromRect(&wanted, MONITOR_DEFAULTTONEAREST), &monitor)) {
        wanted = fitIntoWorkArea(wanted, monitor.rcWork);
    }
    RECT made{};
    if (!GetWindowRect(main, &made) || !EqualRect(&made, &wanted)) {
        SetWindowPos(main, nullptr, wanted.left, wanted.top, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    HFONT unused = nullptr;
    const Placer place{dpi, fontFor(dpi, &unused)};
    if (unused != nullptr) DeleteObject(unused);

    place(L"STATIC", "설치 원본: EXE 옆 data 폴더 자동 인식", 0, 20, 14, 720, 20, kSourceLabel);
    place(L"STATIC", kTargetFolderText, 0, 20, 46, 80, 20, kTargetLabel);
    place(L"EDIT", "", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 105, 42, 530, 25, kTargetField, kGrowsRight);
    // Beside the field's right edge wherever it goes.
    place(L"BUTTON", "찾기", WS_TABSTOP, 645, 41, 100, 27, kBrowseButton, kMovesRight);
    place(L"BUTTON", "모드폴더 없음", kCheckBox, 105, 74, 160, 24, kFirstInstallBox);
    place(L"STATIC", "Quillmere", 0, 105, 104, 180, 20, kCaptionHeader);
    place(L"STATIC", "상승 수치", 0, 105 + kBonusOffset, 104, 130, 20, kBonusHeader);
    for (size_t i = 0; i < kShrineCount; ++i) {
        const int x = 105 + kShrineColumnWidth * static_cast<int>(i % 2);
        const int y = kShrineTop + kShrineRowHeight * static_cast<int>(i / 2);
        place(L"BUTTON", shrines[i].DisplayName, kCheckBox, x, y, 180, 24, captionBox(i));
        place(L"BUTTON", "상승 수치 표시", kCheckBox, x + kBonusOffset, y, 130, 24, bonusBox(i));
        setChecked(captionBox(i), true);
        setChecked(bonusBox(i), true);
    }
    place(L"BUTTON", kInspectText, WS_TABSTOP, 105, 288, 110, 30, kInspectButton);
    place(L"BUTTON", "설치", WS_TABSTOP, 225, 288, 110, 30, kInstallButton);
    place(L"BUTTON", "제거", WS_TABSTOP, 345, 288, 110, 30, kRemoveButton);
    setEnabled(kInstallButton, false);
    place(L"BUTTON", "게임 실행", WS_TABSTOP, 465, 288, 110, 30, kPlayButton);
    place(L"BUTTON", "실행 옵션 넣기", WS_TABSTOP, 585, 288, 160, 30, kLaunchOptionButton);
    setEnabled(kRemoveButton, false);
    setEnabled(kPlayButton, false);
    setEnabled(kLaunchOptionButton, false);
    place(L"STATIC", "※ [검사]는 EXE 옆 source만 확인하고 대상은 [설치] 시 검사합니다.", 0, 105, 326, 640, 20, kInspectNote);
    place(L"STATIC", "검사 결과", 0, 20, 358, 80, 20, kStatusCaption);
    // Room for an outcome, its Korean help and the notes kept under it.
    place(L"STATIC", "검사 전", WS_BORDER, 105, 354, 640, 96, kStatusLabel, kGrowsRight);
    if (HWND lead = makeCtrl(L"STATIC", "검사 전", SS_NOPREFIX, 0, 0, 0, 0, kStatusLead, nullptr)) ShowWindow(lead, SW_HIDE);
    place(L"STATIC", kBackupListText, 0, 20, 466, 80, 20, kBackupListLabel);
    place(L"COMBOBOX", "", WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, 105, 462, 640, 150, kBackupList, kGrowsRight);
    place(L"BUTTON", "백업 새로고침", WS_TABSTOP, 105, 498, 140, 30, kRefreshButton);
    place(L"BUTTON", "선택 백업 복구", WS_TABSTOP, 255, 498, 150, 30, kRestoreButton);
    place(L"BUTTON", kTidyButtonText, WS_TABSTOP, 415, 498, 150, 30, kTidyButton);
    place(L"STATIC", "복구 시 현재 상태를 BeforeRestore로 다시 백업합니다.", 0, 105, 538, 560, 20, kRestoreNote);
    if (controlFailure()) {
        // A window without all its controls is no use; its end must not end
        // the message loop of the box that says why.
        DestroyWindow(main);
        app().main = nullptr;
        MSG quit;
        while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        return controlFailure();
    }

    ShowWindow(main, SW_SHOW);
    UpdateWindow(main);
    return Error();
}

}  // namespace qm::shell
