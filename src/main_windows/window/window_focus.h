#pragma once
// Where the keyboard is: always on a control the player can use, kept while
// a box, the folder picker or another program holds the keyboard, and given
// back when a job ends. Window thread only.

#include <windows.h>

namespace qm::shell {

// The window stops being active: the control holding the focus is kept.
void keepFocus();
// The focus goes back to the kept control, or to the next one in the tab
// order that the player can use; while a job holds the controls it waits
// on the window itself. Nothing happens while the window is not active.
void settleFocus();
// The focus belongs on this control from now on: at once when the window
// is active, otherwise when it becomes so.
void focusOn(int id);
// The control that has the focus, or null when the window itself or
// another window has it.
HWND focusedControl();
// Switches a control on or off. One with the focus, switched off, would
// leave it to nothing: it waits on the window instead, where the dialog
// manager still sees the keys, and comes back when the control is on again.
void switchControl(int id, bool on);

}  // namespace qm::shell
