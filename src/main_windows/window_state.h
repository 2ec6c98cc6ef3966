#pragma once
// What the window thread keeps from one message to the next, in one place.
// Only the window thread touches it: what workers share lives in ui_state,
// under its mutex.

#include <windows.h>

#include <array>
#include <string>
#include <vector>

#include "base/error.h"
#include "core/payload/catalogue.h"
#include "main_windows/launcher_view.h"

namespace qm::shell {

// The twenty shrine boxes in id order (caption and bonus of row 0, then row 1, ...).
inline constexpr size_t kShrineBoxCount = 2 * kShrineCount;
using ShrineBoxStates = std::array<bool, kShrineBoxCount>;

// The notes under the status text, in the order they are shown; Installed stays last.
enum class StatusNote { Interrupted, StartHint, LaunchOption, Installed };

struct StatusLineState {
    std::string text;
    std::array<std::string, static_cast<size_t>(StatusNote::Installed) + 1> notes;  // in the order of StatusNote
};

// The boxes as they were when the target was named, and which the player clicked since.
struct TargetNaming {
    ShrineBoxStates boxes{};
    ShrineBoxStates clicked{};
    std::string text;
    ULONGLONG at = 0;
};

// Where each control sits at 96 DPI, for laying it out again at another DPI.
struct ControlPlacement {
    int id, x, y, width, height;
};

struct LayoutState {
    std::vector<ControlPlacement> placements;
    HFONT scaledFont = nullptr;  // made for the window's DPI, when it differs from the stock font's
    Error controlFailure;        // the first control that could not be made
};

struct WindowState {
    StatusLineState status;
    TargetNaming naming;
    // A record found while an operation ran: looked for again when the window is idle.
    bool interruptedCheckDeferred = false;
    LayoutState layout;
    // The named target's game and launcher as last read: the play and
    // launch-option buttons follow it.
    LauncherView launcher;
};

WindowState& windowState();

}  // namespace qm::shell
