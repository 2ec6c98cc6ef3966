#pragma once
// Before anything is written: can the installer create files where an
// install or restore will write? A folder under Program Files answers no to
// a program that is not running as administrator.

#include <string>
#include <string_view>

#include "base/error.h"

namespace qm {

// Creates a file of a fresh name in folder that is gone again when closed.
Error probeWriteAccess(std::string_view folder);

struct AccessCheck {
    std::string Folder;  // the folder that refused, empty when both allow writing
    Error err;
};

// Probes the nearest existing folder on the way to the data root, then the
// one on the way to the backups folder beside the installer.
AccessCheck checkWriteAccess(std::string_view installerFolder, std::string_view dataRoot);

enum class AccessVerdict {
    Proceed,
    OfferRestartAsAdministrator,  // access denied, and running as administrator may help
    DeniedAsAdministrator,        // access denied even with administrator rights
    Held,                         // another program holds the folder's files; administrator rights do not help
    WriteProtected,               // the medium refuses every write; administrator rights do not help
    Failed,                       // the probe failed for another reason
};

AccessVerdict accessVerdict(const Error& probeErr, bool elevated);

}  // namespace qm
