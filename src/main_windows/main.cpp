// Process entry of QuillmereInstaller.exe: the installer folder, COM, the
// instance lock, the window and the message loop.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "app/player_notes.h"
#include "base/path_lexical.h"
#include "core/game/installer_arguments.h"
#include "main_windows/flows/installed_view.h"
#include "main_windows/flows/list_workers.h"
#include "main_windows/flows/recovery_flow.h"
#include "main_windows/system/deferred_libraries.h"
#include "main_windows/system/elevation.h"
#include "main_windows/system/named_mutex.h"
#include "main_windows/system/temporary_folder.h"
#include "main_windows/system/wine_discovery.h"
#include "main_windows/window/accessible_names.h"
#include "main_windows/window/controls.h"
#include "main_windows/window/shell_constants.h"
#include "main_windows/window/status_line.h"
#include "main_windows/window/window_focus.h"
#include "main_windows/window/window_keyboard.h"
#include "main_windows/window/window_controls.h"
#include "main_windows/window/window_layout.h"
#include "main_windows/window_proc.h"
#include "platform/platform.h"
#include "platform/system_library.h"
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

// The arguments after the program name, as the system splits them.
std::vector<std::string> commandLineArguments() {
    std::vector<std::string> args;
    int argc = 0;
    LPWSTR* argv = commandLineToArgv(GetCommandLineW(), &argc);
    if (argv == nullptr) return args;
    for (int i = 1; i < argc; ++i) args.push_back(os::narrow(argv[i]));
    LocalFree(argv);
    return args;
}

// Fills the field and the box from the command line; names what it did not understand.
void applyInstallerArguments(const InstallerArguments& opts) {
    if (!opts.Target.empty()) setText(kTargetField, opts.Target);
    if (opts.FirstInstall) setChecked(kFirstInstallBox, true);
    if (!opts.Rejected.empty()) msgbox(rejectedArgumentsText(opts.Rejected), "Quillmere Installer", MB_ICONWARNING);
    if (!opts.Target.empty() && runningElevated() && os::statFollow(opts.Target).error().isNotFound()) {
        msgbox(targetMissingAsAdministratorText(opts.Target), "Quillmere Installer", MB_ICONWARNING);
    }
    if (!opts.Target.empty()) {
        readNamedTarget();
        // A named target's next step is its inspection.
        focusOn(kInspectButton);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // Before anything can load a DLL by name: never from the exe's folder.
    os::restrictDllSearchToSystem();
    const std::wstring exe = executablePath();
    if (exe.empty()) return 0;
    app().exePath = os::narrow(exe);
    auto instance = acquireMutex(kInstanceLockName);
    if (instance.error()) {
        MessageBoxW(nullptr, L"이미 같은 설치기가 실행 중입니다.", L"Quillmere Installer", MB_ICONWARNING);
        return 0;
    }
    app().instanceLock = instance.value();
    // The window first: what follows is needed only once the player acts.
    if (Error e = createUI(wndProc)) {
        // Without a box the player would see nothing happen at all.
        MessageBoxW(nullptr, os::widen(startFailureText(e)).c_str(), L"Quillmere Installer", MB_ICONERROR);
        releaseMutex(app().instanceLock);
        return 1;
    }
    os::preloadSystemLibraries();
    // Long, whatever form the exe was started by: the records and backups
    // written now are found again by a run started the other way.
    app().installerFolder = os::longForm(parentPath(app().exePath, PathStyle::Windows));
    app().inTemporaryFolder = longFolderInTemporaryFolder(app().installerFolder);
    app().aboveThePlayer = runningAboveThePlayer();
    app().underWine = currentWineHost().underWine;
    const bool com = SUCCEEDED(comInitialize());
    (void)nameControls();
    // The buttons as the session decides them from the first moment: no
    // backup is listed yet to restore.
    refreshControls();
    refreshBackups();
    applyInstallerArguments(parseInstallerArguments(commandLineArguments()));
    if (app().inTemporaryFolder) {
        // Nothing of an operation can be undone from here, and nothing is written.
        msgbox(temporaryFolderText(), "Quillmere Installer", MB_ICONWARNING);
    } else {
        checkInterruptedAtStart();
    }

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (handleWindowKeys(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    releaseLayoutFont();
    releaseMutex(app().instanceLock);
    if (com) comUninitialize();
    return 0;
}
