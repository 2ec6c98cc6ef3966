#pragma once
// The main window's procedure, the busy state and the inspection and
// backup-list workers.

#include <windows.h>

#include <string_view>

#include "base/error.h"

namespace qm::shell {

LRESULT CALLBACK wndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

void setBusy(bool busy);
void inspectSource();
void refreshBackups();
// An operation's outcome, into the status label and a box of its own.
void report(std::string_view text, std::string_view caption, UINT icon);
// A job whose thread could not start: nothing ran, so the window is free again.
void reportWorkerNotStarted(const Error& err);

}  // namespace qm::shell
