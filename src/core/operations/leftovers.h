#pragma once
// The installer's own leftovers beside the files an operation recorded: a
// temporary file of a write that never finished, and a fallback file that
// held the earlier bytes while a file was replaced.

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "core/operations/journal.h"

namespace qm {

// A leftover of the installer's own beside one recorded file.
struct Leftover {
    std::string root;
    std::string path;
    bool fallback = false;  // .tlv_installer_old: may hold the only copy of earlier bytes
};

// Sorts the leftovers beside the recorded files: a temporary file may always
// go, a fallback file only when its bytes are in a complete backup or beside
// it; any other fallback file goes to kept. Nothing is removed.
Error judgeLeftovers(std::string_view installerFolder, const Journal& journal, std::vector<Leftover>& removable,
                     std::vector<std::string>& kept);

// Removes the installer's own leftovers beside the recorded files: a
// temporary file always, a fallback file only when its bytes are in a
// complete backup or beside it. Every one is judged before any is removed; a
// fallback file found nowhere else goes to kept and nothing is removed.
Error clearLeftovers(std::string_view installerFolder, const Journal& journal, std::vector<std::string>& kept);

}  // namespace qm
