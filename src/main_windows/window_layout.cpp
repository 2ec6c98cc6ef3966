/*
 * Builds the main window from a fixed set of 96-DPI coordinates and lays its controls out again
 * for another DPI. createUI registers the class, makes the window and sends its controls through
 * place, which records each rectangle unscaled. applyDpi then walks those records, so it moves
 * nothing before createUI has filled them. The records and the one scaled font are shared through
 * statics without a lock, and releaseLayoutFont frees the font applyDpi last kept.
 */
#include "main_windows/window_layout.h"

#include <commctrl.h>

#include <vector>

#include "core/app_info.h"
#include "core/catalogue.h"
#include "main_windows/controls.h"
#include "main_windows/shell_constants.h"
#include "main_windows/window_proc.h"
#include "platform/wide.h"

namespace qm::shell {

namespace {

// Call this straight after the failing call. The code is read first because formatting the text
// may itself change the thread's last error.
Error lastError(const char* what) {
    const DWORD code = GetLastError();
    return Error::system(ErrorKind::Other, formatf("%s: %s", what, os::systemMessage(code)), code);
}

constexpr DWORD kCheckBox = WS_TABSTOP | BS_AUTOCHECKBOX;
// The outer size, title bar and frame included, as it goes to CreateWindowExW unadjusted.
constexpr int kWindowX = 100, kWindowY = 70, kWindowWidth = 820, kWindowHeight = 800;

// Where each control sits at 96 DPI, for laying it out again at another DPI.
struct Placement {
    int id, x, y, width, height;
};

// Never freed, so no static destructor can end the list while a late call still reads it.
std::vector<Placement>& placements() {
    static auto* p = new std::vector<Placement>;
    return *p;
}

// Null while the stock font serves; otherwise a font owned here, to be deleted once.
HFONT& scaledFont() {
    static HFONT font = nullptr;
    return font;
}

// Takes 96-DPI values only. The record is kept even when creation fails; applyDpi skips an id that
// has no window.
HWND place(const wchar_t* cls, std::string_view text, DWORD style, int x, int y, int width, int height, int id) {
    placements().push_back({id, x, y, width, height});
    return makeCtrl(cls, text, style, x, y, width, height, id);
}

// MulDiv rounds to the nearest pixel: 105 at 144 DPI is 157.5 and gives 158.
int scaled(int value, UINT dpi) { return MulDiv(value, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI); }

}  // namespace

int scaledFontHeight(int stockHeight, UINT windowDpi, UINT systemDpi) {
    // An unknown DPI keeps the stock height, which also avoids dividing by zero. A negative height
    // keeps its sign: -12 for a 144-DPI window on a 96-DPI system gives -18.
    if (windowDpi == 0 || systemDpi == 0) return stockHeight;
    return MulDiv(stockHeight, static_cast<int>(windowDpi), static_cast<int>(systemDpi));
}

void applyDpi(UINT dpi) {
    // Each call starts from the stock font, not the last scaled one, so rounding does not add up
    // over several DPI changes.
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    HFONT previous = scaledFont();
    scaledFont() = nullptr;
    // The stock font is made for the system's DPI; a monitor of another
    // scale gets a font of the same physical size.
    LOGFONTW lf{};
    if (GetObjectW(font, sizeof lf, &lf) == sizeof lf) {
        const int height = scaledFontHeight(lf.lfHeight, dpi, GetDpiForSystem());
        if (height != lf.lfHeight) {
            lf.lfHeight = height;
            // If no font can be made, the controls get the stock font and nothing is left to free.
            if (HFONT made = CreateFontIndirectW(&lf)) font = scaledFont() = made;
        }
    }
    for (const Placement& p : placements()) {
        HWND h = control(p.id);
        if (h == nullptr) continue;
        SetWindowPos(h, nullptr, scaled(p.x, dpi), scaled(p.y, dpi), scaled(p.width, dpi), scaled(p.height, dpi),
                     SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
    // Deleted only now, since WM_SETFONT does not copy the font and the controls were using the
    // old one until the loop ended.
    if (previous != nullptr) DeleteObject(previous);
}

void releaseLayoutFont() {
    if (scaledFont() != nullptr) DeleteObject(scaledFont());
    // Cleared so that a second call, or a later applyDpi, does not delete the same font twice.
    scaledFont() = nullptr;
}

Error createUI() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = wndProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    wc.hIconSm = wc.hIcon;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A system colour passed as a class brush needs the added 1.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    wc.lpszClassName = kWindowClass;
    if (RegisterClassExW(&wc) == 0) return lastError("RegisterClassEx");

    const std::wstring title = toWide(formatf(kTitleFormat, kModName, kAppVersion));
    HWND main = CreateWindowExW(0, kWindowClass, title.c_str(), WS_OVERLAPPEDWINDOW, kWindowX, kWindowY, kWindowWidth,
                                kWindowHeight, nullptr, nullptr, instance, nullptr);
    if (main == nullptr) return lastError("CreateWindowEx");
    // Messages sent during CreateWindowExW arrive before this is set.
    app().main = main;

    // The tab order is the order of creation, so moving a place call changes where Tab goes.
    place(L"STATIC", "설치 원본: EXE 옆 data 폴더 자동 인식", 0, 20, 16, 720, 20, 300);
    place(L"STATIC", "대상 폴더", 0, 20, 48, 80, 20, 301);
    place(L"EDIT", "", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 105, 44, 540, 25, kTargetField);
    place(L"BUTTON", "찾기", WS_TABSTOP, 655, 43, 100, 27, kBrowseButton);
    place(L"BUTTON", "모드폴더 없음", kCheckBox, 105, 76, 160, 24, kFirstInstallBox);
    place(L"STATIC", "Quillmere", 0, 105, 112, 250, 20, 302);
    place(L"STATIC", "상승 수치", 0, 400, 112, 180, 20, 303);
    for (size_t i = 0; i < kShrineCount; ++i) {
        // With ten shrines the last row starts at 138 + 30 * 9 = 408 and ends at 432, above the
        // buttons at 450; an eleventh would overlap them.
        const int y = 138 + 30 * static_cast<int>(i);
        place(L"BUTTON", shrines[i].DisplayName, kCheckBox, 105, y, 260, 24, captionBox(i));
        place(L"BUTTON", "상승 수치 표시", kCheckBox, 400, y, 190, 24, bonusBox(i));
        setChecked(captionBox(i), true);
        setChecked(bonusBox(i), true);
    }
    place(L"BUTTON", "검사", WS_TABSTOP, 105, 450, 110, 30, kInspectButton);
    place(L"BUTTON", "설치", WS_TABSTOP, 225, 450, 110, 30, kInstallButton);
    setEnabled(kInstallButton, false);
    place(L"STATIC", "※ [검사]는 EXE 옆 source만 확인하고 대상은 [설치] 시 검사합니다.", 0, 105, 488, 560, 20, 304);
    place(L"STATIC", "검사 결과", 0, 20, 522, 80, 20, 305);
    place(L"STATIC", "검사 전", WS_BORDER, 105, 518, 650, 62, kStatusLabel);
    place(L"STATIC", "백업 목록", 0, 20, 610, 80, 20, 306);
    // The height of 150 includes the dropped list, so it may reach past the buttons at 648.
    place(L"COMBOBOX", "", WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, 105, 606, 650, 150, kBackupList);
    place(L"BUTTON", "백업 새로고침", WS_TABSTOP, 105, 648, 140, 30, kRefreshButton);
    place(L"BUTTON", "선택 백업 복구", WS_TABSTOP, 255, 648, 150, 30, kRestoreButton);
    place(L"STATIC", "복구 시 현재 상태를 BeforeRestore로 다시 백업합니다.", 0, 105, 688, 560, 20, 307);

    // The layout is in 96-DPI pixels; on a scaled display the window keeps
    // its physical size and its text stays sharp.
    const UINT dpi = GetDpiForWindow(main);
    if (dpi != 0 && dpi != USER_DEFAULT_SCREEN_DPI) {
        SetWindowPos(main, nullptr, scaled(kWindowX, dpi), scaled(kWindowY, dpi), scaled(kWindowWidth, dpi),
                     scaled(kWindowHeight, dpi), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Also at 96 DPI: on a system set to another scale the stock font is too
    // large for a window on a 96-DPI monitor.
    if (dpi != 0) applyDpi(dpi);
    // Shown only after scaling, so the 96-DPI layout is not seen first.
    ShowWindow(main, SW_SHOW);
    UpdateWindow(main);
    return Error();
}

}  // namespace qm::shell
