#include "platform/system_library.h"

#include "platform/platform.h"
#include "platform/wide.h"
#include "platform/windows_error.h"

namespace qm::os {

namespace {

// System DLLs that other system DLLs load by bare name at run time: the
// common controls (uxtheme, dwmapi), the shell and its folder dialog
// (propsys, windows.storage, profapi, userenv), file version and crypto
// helpers (version, cryptbase, cryptsp), security lookups (sspicli, ntmarta).
constexpr const wchar_t* kLoadedByName[] = {
    L"uxtheme.dll", L"dwmapi.dll",  L"version.dll",  L"propsys.dll", L"cryptbase.dll", L"cryptsp.dll",
    L"userenv.dll", L"profapi.dll", L"sspicli.dll",  L"ntmarta.dll", L"windows.storage.dll",
};

}  // namespace

void restrictDllSearchToSystem() { (void)::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32); }

void preloadSystemLibraries() {
    for (const wchar_t* name : kLoadedByName) (void)::LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

Result<HMODULE> systemLibrary(const wchar_t* name) {
    HMODULE module = ::LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) {
        const DWORD err = ::GetLastError();
        return Error::system(kindOfSystemError(err), formatf("load %s: %s", narrow(name), systemMessage(err)), err);
    }
    return module;
}

Error missingFunction(const wchar_t* library, const char* function, DWORD err) {
    return Error::system(ErrorKind::Other, formatf("load %s %s: %s", narrow(library), function, systemMessage(err)), err);
}

}  // namespace qm::os
