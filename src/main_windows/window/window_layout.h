#pragma once

#include <windows.h>

#include "base/error.h"
#include "main_windows/window/window_state.h"

namespace qm::shell {

// Registers the class with its procedure and makes the window with every
// control, laid out for the window's DPI; on failure the system's text of
// the first call that failed, and no window.
Error createUI(WNDPROC procedure);

// Lays every control out again for dpi: the fixed layout at 96 DPI, scaled
// by dpi / 96 otherwise, with a font of the same physical size.
// The controls that follow the window's width keep what its client area
// has to spare at that DPI.
void applyDpi(UINT dpi);

// The stock font is made for the system's DPI: its height for a window at
// windowDpi, the same physical size whatever the pair (0 means unknown).
int scaledFontHeight(int stockHeight, UINT windowDpi, UINT systemDpi);

// The font every control of a window at dpi is given: the stock GUI font at
// that height, in a face that draws Hangul when its own does not
// (withHangul); false when the stock font cannot be read.
bool layoutFont(UINT dpi, LOGFONTW& font);

// The window moved, not resized, so that it lies inside the work area where
// it can (its top-left corner kept inside when it is larger).
RECT fitIntoWorkArea(const RECT& wanted, const RECT& work);

// What of a control follows a window wider than its default
// (ControlPlacement::follows): nothing, its right edge, or all of it.
enum WidthFollow : int { kStaysPut = 0, kGrowsRight = 1, kMovesRight = 2 };

// How much wider than the default at dpi a client area of clientWidth is;
// never less than nothing, so that no control shrinks below its default.
int extraWidth(int clientWidth, UINT dpi);

// Where a control goes, in the client area's pixels at dpi, when that area
// is extra pixels wider than its default: its placement scaled, then its
// right edge or all of it that much to the right, as it follows.
RECT placedAt(const ControlPlacement& placement, int extra, UINT dpi);

// The window was resized or maximised: the controls that grow with its
// width follow it.
void followWindowSize(HWND window);
// The window never shrinks below its default size at its DPI.
void limitWindowSize(MINMAXINFO& limits);

// Releases the scaled font, if one was made.
void releaseLayoutFont();

}  // namespace qm::shell
