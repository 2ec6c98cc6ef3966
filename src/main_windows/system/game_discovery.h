#pragma once
// Finding the game's installation folder (registry, Steam's library files,
// the default install places) and the folder picker's starting folder. Only
// reads; every failure just yields nothing.

#include <windows.h>

#include <string>
#include <string_view>
#include <cstdint>
#include <vector>

#include "app/candidate_paths.h"

namespace qm::shell {


struct WineHost;


bool dirExists(std::string_view path);
bool fileExists(std::string_view path);
// An existing folder holding D2R.exe as something other than a folder.
bool isValidD2RInstallPath(std::string_view path);
// A REG_SZ or REG_EXPAND_SZ value, expanded, as localDrivePath takes it:
// a cleaned path on a drive letter, or empty.
std::string readRegistryString(HKEY root, std::wstring_view subkey, std::wstring_view name);
// The game folders that a Steam library file's libraries hold, in file
// order: each distinct library on a drive letter looked into once, at most
// kMostSteamLibraries of them.
std::vector<std::string> steamGamePathsFromLibraryFolders(std::string_view libraryFile);
std::string detectD2RInstallPath();
// The same with the Linux side given: under Wine, the Linux places follow the
// Windows ones.
std::string detectD2RInstallPathWith(const WineHost& host);
// Every game found, in the order the first is chosen, each once.
std::vector<std::string> detectD2RInstallPaths(const WineHost& host);
// Every Steam root discovery knows, on a drive letter, existing and each
// looked at once: Steam's own registry value, its default place, and under
// Wine the Linux roots.
std::vector<std::string> steamRoots(const WineHost& host);
// The typed folder when it exists, else the game's mods folder, else the game folder, else empty.
std::string browseInitialFolder(std::string_view typed);

}  // namespace qm::shell
