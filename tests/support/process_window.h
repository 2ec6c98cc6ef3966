#pragma once
// Windows only: the first top-level window of a process with a given class,
// as the window tests and the probe inside the installer look for them.

#include <windows.h>

#include <string_view>

namespace qm::test {

inline HWND processWindow(DWORD pid, std::wstring_view windowClass, bool shownOnly) {
    struct Search {
        DWORD pid;
        std::wstring_view cls;
        bool shownOnly;
        HWND found = nullptr;
    } search{pid, windowClass, shownOnly};
    EnumWindows(
        [](HWND w, LPARAM l) -> BOOL {
            auto* s = reinterpret_cast<Search*>(l);
            DWORD owner = 0;
            GetWindowThreadProcessId(w, &owner);
            wchar_t cls[64] = {};
            const int length = GetClassNameW(w, cls, 64);
            if (owner != s->pid || (s->shownOnly && !IsWindowVisible(w)) ||
                std::wstring_view(cls, length > 0 ? static_cast<size_t>(length) : 0) != s->cls) {
                return TRUE;
            }
            s->found = w;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace qm::test
