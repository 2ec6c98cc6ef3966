#pragma once
// What the window thread keeps from one message to the next, in one place.
// Only the window thread touches it: what workers share lives in ui_state,
// under its mutex.

#include <windows.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/launcher_view.h"
#include "app/run_merger.h"
#include "app/operation_descriptors.h"
#include "app/target_model.h"
#include "base/error.h"
#include "core/payload/catalogue.h"

namespace qm::shell {

// The twenty shrine boxes in id order (caption and bonus of row 0, then row 1, ...).
inline constexpr size_t kShrineBoxCount = 2 * kShrineCount;
using ShrineBoxStates = std::array<bool, kShrineBoxCount>;

// The notes under the status text, in the order they are shown; Installed
// and the target's own line stay last.
// In the order they are shown under the status's lead: an operation's
// result first, so that the backup count that follows it leaves it in sight.
enum class StatusNote { Result, Interrupted, Named, StartHint, LaunchOption, Installed, Target };

struct StatusLineState {
    std::string text;
    std::string shown;  // the label's text as last set
    std::array<std::string, static_cast<size_t>(StatusNote::Target) + 1> notes;  // in the order of StatusNote
};

// The boxes as they were when the target was named, and which the player clicked since.
struct TargetNaming {
    ShrineBoxStates boxes{};
    ShrineBoxStates clicked{};
    std::string text;
    bool firstInstall = false;
    bool named = false;  // a read was asked for since the start
    // One read of the target at a time, and one more waiting for the text
    // the field holds when it ends: typing a path asks once per letter.
    bool readRunning = false;
    bool readWaiting = false;
};

// Where each control sits at 96 DPI, for laying it out again at another DPI.
struct ControlPlacement {
    int id, x, y, width, height;
    int follows = 0;  // what follows a window wider than its default: a WidthFollow of window_layout
};

struct LayoutState {
    std::vector<ControlPlacement> placements;
    HFONT scaledFont = nullptr;  // made when the stock font will not do: another DPI, or no Hangul
    Error controlFailure;        // the first control that could not be made
};

// The control the keyboard belongs on while the window is not active or
// the control is off (a box, a job, another program).
struct FocusState {
    HWND kept = nullptr;
    // The button Enter went down on: it is pressed when the key comes up
    // there, so that a held key cannot also answer the box it opens.
    HWND enterDownOn = nullptr;
};

// A launcher settings change the player confirmed, kept until its worker ends.
struct LauncherChange {
    LauncherView view;
    std::string arguments;
    bool afterRemove = false;
};

struct WindowState {
    StatusLineState status;
    TargetNaming naming;
    // A record found while an operation ran: looked for again when the window is idle.
    bool interruptedCheckDeferred = false;
    LayoutState layout;
    // The model of the named target as last read: every control and the
    // target's status lines follow it.
    TargetModel target;
    // A job holds the controls (an inspection or an operation).
    bool busy = false;
    // The operation whose worker runs: the window refuses to close, so that
    // no player's file is left half-written.
    std::optional<OperationKind> running;
    LauncherChange pendingLauncherChange;
    // The field was filled from the newest backup once, at the first list.
    bool startTargetTried = false;
    // One listing of the backups at a time; requests meanwhile are one more.
    RunMerger listing;
    // The backup the player chose from the lines a long listing grew, kept
    // chosen when the whole list comes instead of the newest.
    std::string chosenWhileListing;
    bool listGrew = false;
    FocusState focus;
};

WindowState& windowState();

}  // namespace qm::shell
