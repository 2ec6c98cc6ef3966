#pragma once
// A target or backups folder that refuses writes, found on the worker before
// anything is written, with what the window needs to offer a restart as
// administrator or to name the folder.

#include <string>
#include <string_view>

#include "app/write_refusal.h"
#include "base/error.h"

namespace qm::shell {

// A refusal with its verdict, or an error when the check failed otherwise;
// neither when writing may start.
struct AccessCheckOutcome {
    AccessRefusal refusal = {};
    Error err = {};
};

AccessCheckOutcome checkAccessBeforeWriting(std::string_view dataRoot, const std::string& targetText, bool firstInstall);

}  // namespace qm::shell
