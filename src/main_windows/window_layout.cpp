#include "main_windows/window_layout.h"

#include "core/app_info.h"
#include "core/catalogue.h"
#include "main_windows/controls.h"
#include "main_windows/shell_constants.h"
#include "main_windows/window_proc.h"
#include "platform/wide.h"

namespace qm::shell {

namespace {

Error lastError(const char* what) {
    const DWORD code = GetLastError();
    return Error::system(ErrorKind::Other, formatf("%s: %s", what, os::systemMessage(code)), code);
}

constexpr DWORD kCheckBox = WS_TABSTOP | BS_AUTOCHECKBOX;

}  // namespace

Error createUI() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = wndProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    wc.lpszClassName = kWindowClass;
    if (RegisterClassExW(&wc) == 0) return lastError("RegisterClassEx");

    const std::wstring title = w(formatf(kTitleFormat, kModName, kAppVersion));
    HWND main = CreateWindowExW(0, kWindowClass, title.c_str(), WS_OVERLAPPEDWINDOW, 100, 70, 820, 800, nullptr,
                                nullptr, instance, nullptr);
    if (main == nullptr) return lastError("CreateWindowEx");
    app().main = main;

    makeCtrl(L"STATIC", "설치 원본: EXE 옆 data 폴더 자동 인식", 0, 20, 16, 720, 20, 300);
    makeCtrl(L"STATIC", "대상 폴더", 0, 20, 48, 80, 20, 301);
    makeCtrl(L"EDIT", "", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 105, 44, 540, 25, kTargetField);
    makeCtrl(L"BUTTON", "찾기", WS_TABSTOP, 655, 43, 100, 27, kBrowseButton);
    makeCtrl(L"BUTTON", "모드폴더 없음", kCheckBox, 105, 76, 160, 24, kFirstInstallBox);
    makeCtrl(L"STATIC", "Quillmere", 0, 105, 112, 250, 20, 302);
    makeCtrl(L"STATIC", "상승 수치", 0, 400, 112, 180, 20, 303);
    for (size_t i = 0; i < kShrineCount; ++i) {
        const int y = 138 + 30 * static_cast<int>(i);
        makeCtrl(L"BUTTON", shrines[i].DisplayName, kCheckBox, 105, y, 260, 24, captionBox(i));
        makeCtrl(L"BUTTON", "상승 수치 표시", kCheckBox, 400, y, 190, 24, bonusBox(i));
        setChecked(captionBox(i), true);
        setChecked(bonusBox(i), true);
    }
    makeCtrl(L"BUTTON", "검사", WS_TABSTOP, 105, 450, 110, 30, kInspectButton);
    makeCtrl(L"BUTTON", "설치", WS_TABSTOP, 225, 450, 110, 30, kInstallButton);
    enabled(kInstallButton, false);
    makeCtrl(L"STATIC", "※ [검사]는 EXE 옆 source만 확인하고 대상은 [설치] 시 검사합니다.", 0, 105, 488, 560, 20, 304);
    makeCtrl(L"STATIC", "검사 결과", 0, 20, 522, 80, 20, 305);
    makeCtrl(L"STATIC", "검사 전", WS_BORDER, 105, 518, 650, 62, kStatusLabel);
    makeCtrl(L"STATIC", "백업 목록", 0, 20, 610, 80, 20, 306);
    makeCtrl(L"COMBOBOX", "", WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, 105, 606, 650, 150, kBackupList);
    makeCtrl(L"BUTTON", "백업 새로고침", WS_TABSTOP, 105, 648, 140, 30, kRefreshButton);
    makeCtrl(L"BUTTON", "선택 백업 복구", WS_TABSTOP, 255, 648, 150, 30, kRestoreButton);
    makeCtrl(L"STATIC", "복구 시 현재 상태를 BeforeRestore로 다시 백업합니다.", 0, 105, 688, 560, 20, 307);

    ShowWindow(main, SW_SHOW);
    UpdateWindow(main);
    return Error();
}

}  // namespace qm::shell
