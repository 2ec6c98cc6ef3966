#pragma once
// What the start benchmarks share: a program started, its window found by
// class among the windows of its process, a control of it read, and the
// program closed again, with a clock in milliseconds to time it by.

#include <windows.h>

#include <string>

#include "main_windows/window/shell_constants.h"

namespace qm::bench {

inline double nowMs() {
    static const LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return 1000.0 * static_cast<double>(t.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// A started program; its handles are closed when it goes.
class StartedProgram {
public:
    StartedProgram() = default;
    ~StartedProgram() {
        if (info_.hProcess == nullptr) return;
        close();
        CloseHandle(info_.hThread);
        CloseHandle(info_.hProcess);
    }
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    // Starts exe in its own folder's sense (no arguments); false when it cannot.
    bool start(const std::wstring& exe) {
        std::wstring command = L"\"" + exe + L"\"";
        STARTUPINFOW si{};
        si.cb = sizeof si;
        return CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                              &info_) != FALSE;
    }

    // The program's visible window of the installer's class, or null.
    HWND shownWindow() {
        if (window_ == nullptr) EnumWindows(findShown, reinterpret_cast<LPARAM>(this));
        return window_;
    }

    // The text of the control id of the window found; empty before it is.
    std::wstring controlText(int id) const {
        HWND control = window_ != nullptr ? GetDlgItem(window_, id) : nullptr;
        if (control == nullptr) return {};
        // A reply that never comes (a window that stopped answering) counts as no text.
        DWORD_PTR length = 0;
        if (!SendMessageTimeoutW(control, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) return {};
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        DWORD_PTR got = 0;
        if (!SendMessageTimeoutW(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                                 SMTO_ABORTIFHUNG, 5000, &got)) {
            return {};
        }
        text.resize(static_cast<size_t>(got));
        return text;
    }

    // Asks the window to close and waits for the program to end; ended at
    // once when it does not within 30 s.
    void close() {
        if (info_.hProcess == nullptr || closed_) return;
        closed_ = true;
        if (window_ != nullptr) PostMessageW(window_, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(info_.hProcess, 30000) != WAIT_OBJECT_0) {
            TerminateProcess(info_.hProcess, 1);
            WaitForSingleObject(info_.hProcess, 30000);
        }
    }

private:
    static BOOL CALLBACK findShown(HWND hwnd, LPARAM param) {
        auto* self = reinterpret_cast<StartedProgram*>(param);
        DWORD owner = 0;
        GetWindowThreadProcessId(hwnd, &owner);
        wchar_t cls[64] = {};
        if (owner != self->info_.dwProcessId || !IsWindowVisible(hwnd) || GetClassNameW(hwnd, cls, 64) == 0 ||
            std::wstring(cls) != shell::kWindowClass) {
            return TRUE;
        }
        self->window_ = hwnd;
        return FALSE;
    }

    PROCESS_INFORMATION info_{};
    HWND window_ = nullptr;
    bool closed_ = false;
};

}  // namespace qm::bench
