#pragma once
// A target or backups folder that refused writes before anything was
// written: what the window says of it, and what a copy restarted as
// administrator opens with.

#include <string>
#include <string_view>

#include "core/game/installer_arguments.h"
#include "core/operations/write_access.h"

namespace qm::shell {

struct AccessRefusal {
    AccessVerdict verdict = AccessVerdict::Proceed;
    std::string folder;
    InstallerArguments relaunch;  // what the restarted copy opens with
    std::string detail;      // the system's text of the refusal
};

// The error box's text for a refusal that no restart can help: failedPrefix,
// what refused, and a Korean line on what the player can do.
std::string refusalReport(const AccessRefusal& refusal, std::string_view failedPrefix);

// What the copy restarted as administrator opens with: the target as this
// copy resolved it, a full path, and the first-install box.
InstallerArguments relaunchArguments(std::string_view targetText, bool firstInstall);

}  // namespace qm::shell
