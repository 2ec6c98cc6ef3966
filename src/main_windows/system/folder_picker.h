#pragma once
// The folder picker: the common item dialog in folder mode.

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

}  // namespace qm::shell
