#pragma once
// The game loads a mod folder only when its .mpq folder holds modinfo.json;
// a first install lays one out beside the data root.

#include <string>
#include <string_view>

#include "base/error.h"

namespace qm {

inline constexpr std::string_view kModInfoFile = "modinfo.json";

// {"name": "Talvrin", "savepath": "../"}, canonical: the players' own
// characters stay in use, right for a mod that only changes visuals.
Result<std::string> modInfoBytes();

// The .mpq folder that holds a data root: where the game looks for modinfo.json.
std::string modFolderOf(std::string_view dataRoot);

// True when the data root sits directly in a folder whose name ends in ".mpq".
bool isInModFolder(std::string_view dataRoot);

// The mod manager that deletes and rebuilds the folder holding the data root
// on each of its runs ("D2RMM", "Vortex"), or empty. Letter case is ignored.
std::string_view rebuildingToolOf(std::string_view dataRoot);

}  // namespace qm
