#pragma once
// The folder picker: the common item dialog in folder mode, started where
// the player's game most likely is.

#include <windows.h>

#include <string>
#include <string_view>

#include "base/error.h"

struct IFileOpenDialog;

namespace qm::shell {

// The chosen folder as a file-system path, or one of "folder selection
// canceled", "folder result failed", "folder path failed",
// "IFileOpenDialog create failed: 0x%x".
Result<std::string> folderDialog(HWND owner, std::string_view start);

// Points the dialog at an existing folder; anything unusable is skipped.
void setDialogInitialFolder(IFileOpenDialog* dialog, std::string_view folder);

// The Browse button: looks for the start folder (the field's, or the
// game's) on a worker; openPendingBrowse then shows the dialog and puts the
// chosen path into the field. Errors, cancel included, change nothing.
void browseCommand(HWND owner);
// On the worker's answer or when the wait for it ends: the dialog, started
// where the answer says, or where the system chooses without one.
void openPendingBrowse(HWND owner);

}  // namespace qm::shell
