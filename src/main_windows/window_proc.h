#pragma once
// The main window's procedure: every message to the handler of its own.

#include <windows.h>

namespace qm::shell {

LRESULT CALLBACK wndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace qm::shell
