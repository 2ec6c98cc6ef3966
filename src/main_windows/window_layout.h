#pragma once

#include <windows.h>

#include "base/error.h"

namespace qm::shell {

// Registers the class with its procedure and makes the window with every
// control, laid out for the window's DPI; on failure the system's text of
// the first call that failed, and no window.
Error createUI(WNDPROC procedure);

// Lays every control out again for dpi: the fixed layout at 96 DPI, scaled
// by dpi / 96 otherwise, with a font of the same physical size.
void applyDpi(UINT dpi);

// The stock font is made for the system's DPI: its height for a window at
// windowDpi, the same physical size whatever the pair (0 means unknown).
int scaledFontHeight(int stockHeight, UINT windowDpi, UINT systemDpi);

// The window moved, not resized, so that it lies inside the work area where
// it can (its top-left corner kept inside when it is larger).
RECT fitIntoWorkArea(const RECT& wanted, const RECT& work);

// The window was resized or maximised: the controls that grow with its
// width follow it.
void followWindowSize(HWND window);
// The window never shrinks below its default size at its DPI.
void limitWindowSize(MINMAXINFO& limits);

// Releases the scaled font, if one was made.
void releaseLayoutFont();

}  // namespace qm::shell
