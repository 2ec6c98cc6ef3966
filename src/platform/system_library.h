#pragma once
// DLLs that are not on the system's KnownDLLs list are looked for first in
// the exe's own folder, usually Downloads, where a web page can drop a file
// of the same name. Such DLLs are therefore never imported: they are loaded
// here, from System32 only.

#include <windows.h>

#include "base/error.h"

namespace qm::os {

// Makes System32 the only folder the process loads DLLs from by name, for
// its own loads and for those system DLLs make. Called first thing.
void restrictDllSearchToSystem();

// Loads the system DLL name from System32 once; a later load by bare name,
// made by any system DLL, finds this module already there. Failures are
// ignored: a DLL missing on this Windows is one nothing will load.
void preloadSystemLibraries();

// name from System32, never from beside the exe; the module stays loaded for
// the life of the process.
Result<HMODULE> systemLibrary(const wchar_t* name);

Error missingFunction(const wchar_t* library, const char* function, DWORD err);

// A function of a System32 DLL, as the typed pointer F.
template <typename F>
Result<F> systemFunction(const wchar_t* library, const char* function) {
    auto module = systemLibrary(library);
    if (!module.ok()) return module.error();
    FARPROC address = ::GetProcAddress(module.value(), function);
    if (address == nullptr) return missingFunction(library, function, ::GetLastError());
    return reinterpret_cast<F>(reinterpret_cast<void*>(address));
}

// Fills slot with function of library unless err already holds a failure,
// which it then receives: a table of functions is filled in a row of calls
// and checked once.
template <typename F>
void resolveInto(F& slot, const wchar_t* library, const char* function, Error& err) {
    if (err) return;
    auto f = systemFunction<F>(library, function);
    slot = f.valueOr(nullptr);
    err = f.error();
}

}  // namespace qm::os
