#pragma once
// Finding the game's installation folder (registry, Steam's library files,
// the default install places) and the folder picker's starting folder. Only
// reads; every failure just yields nothing.

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace qm::shell {

inline constexpr std::string_view kSteamAppManifest = "appmanifest_2536520.acf";

bool dirExists(std::string_view path);
bool fileExists(std::string_view path);
// Trims white space, then every leading and trailing double quote, then
// cleans by the Windows rules with "\" separators; empty when nothing is left.
std::string cleanCandidatePath(std::string_view text);
// An existing folder holding D2R.exe as something other than a folder.
bool isValidD2RInstallPath(std::string_view path);
// A REG_SZ or REG_EXPAND_SZ value as a cleaned path, or empty.
std::string readRegistryString(HKEY root, std::wstring_view subkey, std::wstring_view name);
// The game folders that a Steam library file's libraries hold, in file order.
std::vector<std::string> steamGamePathsFromLibraryFolders(std::string_view libraryFile);
std::string detectD2RInstallPath();
// The typed folder when it exists, else the game's mods folder, else the game folder, else empty.
std::string browseInitialFolder(std::string_view typed);

}  // namespace qm::shell
