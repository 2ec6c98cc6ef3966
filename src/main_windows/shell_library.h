#pragma once
// The few functions of shell32 and ole32 the window uses. They are reached
// from System32 when first called, not imported: loading those DLLs (and
// shlwapi, shcore, combase and rpcrt4 behind them) at start would delay the
// window, and most runs need them only for the folder picker or a restart.
// A function that cannot be had answers as its call does when it fails.

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shobjidl.h>

namespace qm::shell {

LPWSTR* commandLineToArgv(LPCWSTR commandLine, int* count);  // null on failure, freed with LocalFree
BOOL shellExecuteEx(SHELLEXECUTEINFOW* info);
HRESULT createItemFromParsingName(PCWSTR path, IBindCtx* context, REFIID iid, void** item);

HRESULT comInitialize();  // the window thread's apartment
void comUninitialize();
HRESULT comCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, void** object);
void comTaskMemFree(void* memory);

}  // namespace qm::shell
