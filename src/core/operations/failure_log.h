#pragma once
// The failure log: a small text file beside the executable that says what
// failed, where, and where the backup lies.

#include <string>
#include <string_view>

#include "base/error.h"

namespace qm {

struct FailureReport {
    std::string_view Phase;           // "install"
    std::string_view SourceRoot;      // the inspected installer folder
    std::string_view SelectedTarget;  // the target field's text as read
    bool FirstInstall = false;
    std::string_view ResolvedDataRoot;
    const Error* Err = nullptr;
    std::string_view BackupFolder = {};  // empty when no backup was made
    std::string_view Rollback = {};      // "see error"
};

// Writes "<date>_<time>_INSTALL_FAILED.log" into folder ("..._INSTALL_FAILED_2.log"
// and on when that name is taken), named for the phase ("_REMOVE_FAILED" for
// "remove"), and returns its full path, or an empty path when it could not
// be created. Never fails otherwise.
std::string WriteFailureLog(std::string_view folder, const FailureReport& report);

}  // namespace qm
