#pragma once
// The few functions of shell32, ole32 and advapi32 the window uses. They
// are reached from System32 when first called, not imported: loading those
// DLLs (and shlwapi, shcore, combase, rpcrt4 and sechost behind them) at
// start would delay the window, which needs none of them to appear. A
// function that cannot be had answers as its call does when it fails.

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

BOOL openProcessToken(HANDLE process, DWORD access, HANDLE* token);
BOOL getTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind, void* info, DWORD size, DWORD* needed);
LSTATUS regOpenKeyEx(HKEY root, LPCWSTR sub, DWORD options, REGSAM access, HKEY* key);
LSTATUS regQueryValueEx(HKEY key, LPCWSTR name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
LSTATUS regCloseKey(HKEY key);

}  // namespace qm::shell
