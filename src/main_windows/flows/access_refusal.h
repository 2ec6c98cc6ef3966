#pragma once
// A folder that refused writes, told to the player on the window thread:
// the restart as administrator offered, or the folder named.

#include <string_view>

#include "main_windows/flows/access_check.h"

namespace qm::shell {

// For access denied without administrator rights, asks whether to restart as
// administrator and does so (this window then closes), or when declined puts
// the text into the status label; for any other refusal, an error box with
// failedPrefix before its text.
void showAccessRefusal(const AccessRefusal& refusal, std::string_view failedPrefix, std::string_view caption);

}  // namespace qm::shell
