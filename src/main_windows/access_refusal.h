#pragma once
// A target or backups folder that refuses writes, found before anything is
// written: the worker finds it, the window thread offers the restart as
// administrator or names the folder.

#include <string>
#include <string_view>

#include "base/error.h"
#include "core/launch_options.h"
#include "core/write_access.h"

namespace qm::shell {

struct AccessRefusal {
    AccessVerdict verdict = AccessVerdict::Proceed;
    std::string folder;
    LaunchOptions relaunch;  // what the restarted copy opens with
    std::string detail;      // the system's text of the refusal
};

// The error box's text for a refusal that no restart can help: failedPrefix,
// what refused, and a Korean line on what the player can do.
std::string refusalReport(const AccessRefusal& refusal, std::string_view failedPrefix);

// Worker side. A refusal with its verdict, or an error when the check failed
// otherwise; neither when writing may start.
struct AccessCheckOutcome {
    AccessRefusal refusal;
    Error err;
};
AccessCheckOutcome checkAccessBeforeWriting(std::string_view dataRoot, const std::string& targetText, bool firstInstall);

// Window side: for access denied without administrator rights, asks whether
// to restart as administrator and does so (this window then closes), or when
// declined puts the text into the status label; for any other refusal, an
// error box with failedPrefix before its text.
void showAccessRefusal(const AccessRefusal& refusal, std::string_view failedPrefix, std::string_view caption);

}  // namespace qm::shell
