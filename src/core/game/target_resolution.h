#pragma once
// Turns the target the player typed or picked into one mod data root: a
// folder named "data" directly inside a folder whose name ends in ".mpq".

#include <string>
#include <string_view>

#include "base/error.h"

namespace qm {

// The mod folder a first install lays out inside the game's mods folder.
inline constexpr std::string_view kFirstInstallFolder = "Talvrin";

Result<std::string> ResolveTarget(std::string_view targetText, bool firstInstall);

}  // namespace qm
