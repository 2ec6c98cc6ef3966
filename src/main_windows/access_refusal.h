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
};

// Worker side. A refusal with its verdict, or an error when the check failed
// otherwise; neither when writing may start.
struct AccessCheckOutcome {
    AccessRefusal refusal;
    Error err;
};
AccessCheckOutcome checkAccessBeforeWriting(std::string_view dataRoot, const std::string& targetText, bool firstInstall);

// Window side: without administrator rights, asks whether to restart as
// administrator and does so (this window then closes); otherwise, or when
// declined, puts the text into the status label (and an error box when
// administrator rights did not help, with failedPrefix before it).
void showAccessRefusal(const AccessRefusal& refusal, std::string_view failedPrefix, std::string_view caption);

}  // namespace qm::shell
