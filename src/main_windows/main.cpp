// Process entry of QuillmereInstaller.exe: the installer folder, COM, the
// instance lock, the window and the message loop.
#include <windows.h>
#include <objbase.h>

#include <string>

#include "core/path_lexical.h"
#include "main_windows/controls.h"
#include "main_windows/named_mutex.h"
#include "main_windows/shell_constants.h"
#include "main_windows/window_layout.h"
#include "main_windows/window_proc.h"
#include "platform/wide.h"

using namespace qm;
using namespace qm::shell;

namespace {

// The executable's full path, however long; empty when it cannot be had.
std::wstring executablePath() {
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return {};
        if (n < buf.size()) {
            buf.resize(n);
            return buf;
        }
        buf.resize(buf.size() * 2);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const std::wstring exe = executablePath();
    if (exe.empty()) return 0;
    app().installerFolder = parentPath(os::narrow(exe), PathStyle::Windows);

    (void)CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    auto instance = acquireMutex(kInstanceLockName);
    if (instance.err) {
        MessageBoxW(nullptr, L"이미 같은 설치기가 실행 중입니다.", L"Quillmere Installer", MB_ICONWARNING);
        CoUninitialize();
        return 0;
    }
    if (createUI()) {
        releaseMutex(instance.value);
        CoUninitialize();
        return 0;
    }
    refreshBackups();

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    releaseLayoutFont();
    releaseMutex(instance.value);
    CoUninitialize();
    return 0;
}
