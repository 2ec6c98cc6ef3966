#include "main_windows/window/window_focus.h"

#include "main_windows/window/controls.h"
#include "main_windows/window/shell_constants.h"
#include "main_windows/window/window_state.h"

namespace qm::shell {

namespace {

HWND& kept() { return windowState().focus.kept; }

bool windowActive() { return app().main != nullptr && GetActiveWindow() == app().main; }

bool usable(HWND h) { return h != nullptr && IsChild(app().main, h) && IsWindowEnabled(h) && IsWindowVisible(h); }

// The kept control, or the next one the player can use after it, or the
// field. The backup list is never chosen for the player: an arrow key there
// picks another backup and names its target.
HWND sensibleFocus() {
    if (usable(kept())) return kept();
    if (kept() != nullptr && IsChild(app().main, kept())) {
        const HWND list = control(kBackupList);
        HWND next = kept();
        // The tab order is a circle of fewer controls than this.
        for (int step = 0; step < 64; ++step) {
            next = GetNextDlgTabItem(app().main, next, FALSE);
            if (next == nullptr || next == kept()) break;
            if (next != list && usable(next)) return next;
        }
    }
    HWND field = control(kTargetField);
    return usable(field) ? field : nullptr;
}

}  // namespace

HWND focusedControl() {
    HWND f = GetFocus();
    return f != nullptr && app().main != nullptr && IsChild(app().main, f) ? f : nullptr;
}

void keepFocus() {
    if (HWND f = focusedControl()) kept() = f;
}

void settleFocus() {
    if (!windowActive()) return;
    if (HWND f = focusedControl(); usable(f)) {
        kept() = f;
        return;
    }
    // Keys pressed meanwhile still reach the window and its dialog manager.
    // Refresh pressed waits for its listing to end, as a job's button does.
    const bool refreshWaits = kept() == control(kRefreshButton) && windowState().listing.running();
    if (windowState().busy || refreshWaits) {
        if (GetFocus() != app().main) SetFocus(app().main);
        return;
    }
    HWND to = sensibleFocus();
    if (to == nullptr) return;
    kept() = to;
    SetFocus(to);
}

void focusOn(int id) {
    HWND h = control(id);
    if (h == nullptr) return;
    kept() = h;
    if (windowActive() && usable(h)) SetFocus(h);
}

void switchControl(int id, bool on) {
    HWND h = control(id);
    if (h == nullptr) return;
    const bool hadFocus = !on && GetFocus() == h;
    setEnabled(id, on);
    if (hadFocus) {
        kept() = h;
        if (windowActive()) SetFocus(app().main);
    }
    // Back on: it takes back a focus that waited for it.
    if (on && h == kept() && !windowState().busy && windowActive() &&
        (GetFocus() == app().main || GetFocus() == nullptr)) {
        SetFocus(h);
    }
}

}  // namespace qm::shell
