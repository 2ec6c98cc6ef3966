#pragma once
// The process's own window, folder and rights, as found at start.

#include <windows.h>

#include <string>

namespace qm::shell {

// Written once on the window thread before any worker exists.
struct AppWindow {
    HWND main = nullptr;
    std::string installerFolder;
    std::string exePath;
    // The instance lock, held by the window thread; handed over by a restart
    // as administrator.
    HANDLE instanceLock = nullptr;
    // Started from the system's temporary folder (a zip opened without
    // unpacking): nothing is written beside the exe there.
    bool inTemporaryFolder = false;
    // A program started from here would run with more rights than the
    // player's (see runningAboveThePlayer); the token never changes.
    bool aboveThePlayer = false;
    // Run by Wine (Proton, a Steam Deck): the game may lie in another prefix.
    bool underWine = false;
};
AppWindow& app();

}  // namespace qm::shell
