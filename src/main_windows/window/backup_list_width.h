#pragma once
// The backup list's dropped width, measured in the window.

#include <windows.h>

namespace qm::shell {

// Widens the combo box's dropped list for the lines it holds now, measured
// with its own font at the window's DPI; false when it could not be measured
// (the list then keeps its width). Call again when the font or DPI changes.
bool fitDroppedListWidth(HWND combo);

}  // namespace qm::shell
