#pragma once
// Under Wine: the Unix path of a Windows path, so that tests can lay out
// what Linux programs (Steam, Lutris, Bottles) write. Windows build only.

#include <windows.h>

#include <cstdlib>
#include <string>

#include "base/text.h"

namespace qm::test {

// Empty outside Wine or when Wine cannot map the path.
inline std::string unixPathOf(const std::string& windowsPath) {
    using UnixName = char*(CDECL*)(const WCHAR*);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    auto convert = kernel ? reinterpret_cast<UnixName>(reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_unix_file_name"))) : nullptr;
    if (convert == nullptr) return {};
    const std::u16string wide = utf8ToUtf16(windowsPath);
    char* unixName = convert(reinterpret_cast<const WCHAR*>(wide.c_str()));
    if (unixName == nullptr) return {};
    std::string out(unixName);
    HeapFree(GetProcessHeap(), 0, unixName);
    return out;
}

}  // namespace qm::test
