#include "main_windows/system/deferred_libraries.h"
#include "main_windows/system/elevation.h"

#include <shellapi.h>

#include "main_windows/system/named_mutex.h"
#include "platform/platform.h"
#include "platform/wide.h"
#include "platform/windows_error.h"
#include "platform/wine.h"

namespace qm::shell {

bool runningElevated() {
    if (os::environmentVariable(L"QM_ASSUME_STANDARD_USER") == "1") return false;
    HANDLE token = nullptr;
    if (!openProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    const BOOL ok = getTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size);
    CloseHandle(token);
    return ok && elevation.TokenIsElevated != 0;
}

bool startsAboveThePlayer(TOKEN_ELEVATION_TYPE type, bool underWine) { return type == TokenElevationTypeFull && !underWine; }

bool runningAboveThePlayer() {
    if (os::environmentVariable(L"QM_ASSUME_STANDARD_USER") == "1") return false;
    HANDLE token = nullptr;
    if (!openProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
    DWORD size = 0;
    const BOOL ok = getTokenInformation(token, TokenElevationType, &type, sizeof type, &size);
    CloseHandle(token);
    return ok && startsAboveThePlayer(type, os::runningUnderWine());
}

Error restartAsAdministrator(const std::string& exe, const InstallerArguments& opts, HANDLE& instanceLock, HWND owner) {
    // The new copy must find the lock free; a third copy that slips in
    // meanwhile meets the usual refusal.
    releaseMutex(instanceLock);
    instanceLock = nullptr;
    const std::wstring file = os::widen(exe);
    const std::wstring params = os::widen(installerCommandLine(opts));
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.hwnd = owner;
    info.lpVerb = L"runas";
    info.lpFile = file.c_str();
    info.lpParameters = params.empty() ? nullptr : params.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (shellExecuteEx(&info)) return Error();
    const DWORD code = GetLastError();
    auto again = acquireMutex(kInstanceLockName);
    instanceLock = again.valueOr(nullptr);
    const Error failed = os::systemError("ShellExecuteEx runas", {}, code);
    // The player said no to the system's question: the rights were refused.
    return code == ERROR_CANCELLED ? Error::system(ErrorKind::AccessDenied, failed.message(), code) : failed;
}

}  // namespace qm::shell
