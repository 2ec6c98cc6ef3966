#include "main_windows/system/deferred_libraries.h"

#include "platform/system_library.h"

namespace qm::shell {

namespace {

constexpr wchar_t kShell32[] = L"shell32.dll";
constexpr wchar_t kOle32[] = L"ole32.dll";
constexpr wchar_t kAdvapi32[] = L"advapi32.dll";

// The function once looked up; null when its DLL or the name is missing.
template <typename F>
F lookUp(const wchar_t* library, const char* name) {
    auto f = os::systemFunction<F>(library, name);
    return f.valueOr(nullptr);
}

}  // namespace

LPWSTR* commandLineToArgv(LPCWSTR commandLine, int* count) {
    static const auto f = lookUp<decltype(&::CommandLineToArgvW)>(kShell32, "CommandLineToArgvW");
    if (f == nullptr) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return f(commandLine, count);
}

BOOL shellExecuteEx(SHELLEXECUTEINFOW* info) {
    static const auto f = lookUp<decltype(&::ShellExecuteExW)>(kShell32, "ShellExecuteExW");
    if (f == nullptr) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return FALSE;
    }
    return f(info);
}

HRESULT createItemFromParsingName(PCWSTR path, IBindCtx* context, REFIID iid, void** item) {
    static const auto f = lookUp<decltype(&::SHCreateItemFromParsingName)>(kShell32, "SHCreateItemFromParsingName");
    if (item != nullptr) *item = nullptr;
    return f == nullptr ? HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND) : f(path, context, iid, item);
}

HRESULT comInitialize() {
    static const auto f = lookUp<decltype(&::CoInitializeEx)>(kOle32, "CoInitializeEx");
    return f == nullptr ? HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND) : f(nullptr, COINIT_APARTMENTTHREADED);
}

void comUninitialize() {
    static const auto f = lookUp<decltype(&::CoUninitialize)>(kOle32, "CoUninitialize");
    if (f != nullptr) f();
}

HRESULT comCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, void** object) {
    static const auto f = lookUp<decltype(&::CoCreateInstance)>(kOle32, "CoCreateInstance");
    if (object != nullptr) *object = nullptr;
    return f == nullptr ? HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND) : f(clsid, outer, context, iid, object);
}

void comTaskMemFree(void* memory) {
    if (memory == nullptr) return;
    static const auto f = lookUp<decltype(&::CoTaskMemFree)>(kOle32, "CoTaskMemFree");
    if (f != nullptr) f(memory);
}

BOOL openProcessToken(HANDLE process, DWORD access, HANDLE* token) {
    static const auto f = lookUp<decltype(&::OpenProcessToken)>(kAdvapi32, "OpenProcessToken");
    if (f == nullptr) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return FALSE;
    }
    return f(process, access, token);
}

BOOL getTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind, void* info, DWORD size, DWORD* needed) {
    static const auto f = lookUp<decltype(&::GetTokenInformation)>(kAdvapi32, "GetTokenInformation");
    if (f == nullptr) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return FALSE;
    }
    return f(token, kind, info, size, needed);
}

LSTATUS regOpenKeyEx(HKEY root, LPCWSTR sub, DWORD options, REGSAM access, HKEY* key) {
    static const auto f = lookUp<decltype(&::RegOpenKeyExW)>(kAdvapi32, "RegOpenKeyExW");
    if (key != nullptr) *key = nullptr;
    return f == nullptr ? ERROR_PROC_NOT_FOUND : f(root, sub, options, access, key);
}

LSTATUS regQueryValueEx(HKEY key, LPCWSTR name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size) {
    static const auto f = lookUp<decltype(&::RegQueryValueExW)>(kAdvapi32, "RegQueryValueExW");
    return f == nullptr ? ERROR_PROC_NOT_FOUND : f(key, name, reserved, type, data, size);
}

LSTATUS regCloseKey(HKEY key) {
    static const auto f = lookUp<decltype(&::RegCloseKey)>(kAdvapi32, "RegCloseKey");
    return f == nullptr ? ERROR_PROC_NOT_FOUND : f(key);
}

}  // namespace qm::shell
