#pragma once
// What every place the game is looked for shares: the manifest Steam keeps
// for the game, the size of the Steam files worth reading, and how a path
// found in one of them is cleaned.

#include <cstdint>
#include <string>
#include <string_view>

namespace qm::shell {

inline constexpr std::string_view kSteamAppManifest = "appmanifest_2536520.acf";
// Steam's text files are small; anything larger than this is not one, and
// is never read whole.
inline constexpr uint64_t kSmallFileLimit = 16 << 20;

// Trims white space, then every leading and trailing double quote, then
// cleans by the Windows rules with "\" separators; empty when nothing is left.
std::string cleanCandidatePath(std::string_view text);

}  // namespace qm::shell
