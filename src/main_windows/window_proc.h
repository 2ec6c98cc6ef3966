#pragma once
// The main window's procedure, the busy state and the inspection and
// backup-list workers.

#include <windows.h>

namespace qm::shell {

LRESULT CALLBACK wndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

void setBusy(bool busy);
void inspectSource();
void refreshBackups();

}  // namespace qm::shell
