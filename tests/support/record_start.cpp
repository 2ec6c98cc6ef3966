// Stands in for a program the installer starts (the game, Steam): writes its
// command line and working folder, one per line in UTF-8, to "<own path>.started",
// whole or not at all, and ends.
#include <windows.h>

#include <string>

namespace {

std::string utf8(const std::wstring& w) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace

int wmain() {
    wchar_t self[32768];
    const DWORD len = GetModuleFileNameW(nullptr, self, 32768);
    if (len == 0 || len >= 32768) return 1;
    wchar_t cwd[32768];
    if (GetCurrentDirectoryW(32768, cwd) == 0) return 1;
    const std::string text = utf8(GetCommandLineW()) + "\n" + utf8(cwd) + "\n";
    const std::wstring done = std::wstring(self) + L".started", partial = done + L".partial";
    HANDLE f = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return 1;
    DWORD written = 0;
    const BOOL ok = WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(f);
    if (!ok || written != text.size()) return 1;
    return MoveFileExW(partial.c_str(), done.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
