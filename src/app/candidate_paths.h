#pragma once
// What every place the game is looked for shares: the manifest Steam keeps
// for the game, the size of the Steam files worth reading, which paths from
// the registry and from Steam's files may be looked at, and how a path found
// in one of them is cleaned.

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qm::shell {

inline constexpr std::string_view kSteamAppManifest = "appmanifest_2536520.acf";
// Steam's text files are small; anything larger than this is not one, and
// is never read whole.
inline constexpr uint64_t kSmallFileLimit = 16 << 20;
// Steam keeps one library per drive: of one libraryfolders.vdf only the
// first so many distinct path values are looked at, so that a huge file
// costs no more than a real one.
inline constexpr size_t kMostSteamLibraries = 64;

// Trims white space, then every leading and trailing double quote, then
// cleans by the Windows rules with "\" separators; empty when nothing is left.
std::string cleanCandidatePath(std::string_view text);

// A folder that a registry value, a Steam file or Wine names, as discovery
// may look at it: trimmed as cleanCandidatePath trims, then a full path on a
// drive letter ("X:\" or "X:/", X an ASCII letter) with no ".." element, no
// control character, no colon past the drive (a stream name) and no DOS
// device name (CON, NUL, COM1, ...) as its last element, cleaned. Empty for anything else: a UNC path (\\host\share) makes
// Windows connect to that host with the player's credentials, a device path
// (\\?\GLOBALROOT\..., \\.\pipe\...) or a device name opens what is no
// folder, a relative path depends on the current folder, and ".." climbs out
// of the place named.
std::string localDrivePath(std::string_view text);

// True when a "\" or "/" separated element of path is "..".
bool hasParentElement(std::string_view path);

// A Steam app manifest's installdir as the single folder name it must be
// (inside steamapps\common); empty when it is empty, ".", "..", a device
// name, or holds a separator or a colon.
std::string steamFolderName(std::string_view installdir);

// Folders already looked at, compared as Windows compares names: without
// regard to letter case.
class FolderSet {
public:
    // True the first time a folder is added.
    bool insert(std::string_view folder);

private:
    std::set<std::string> keys_;
};

// The distinct folders that a libraryfolders.vdf's "path" values name, in
// file order. Each distinct value is given once to toFolder, which gives the
// folder it names (through localDrivePath) or empty; the first
// kMostSteamLibraries distinct values are all that is looked at.
std::vector<std::string> libraryFolders(std::string_view fileText,
                                        const std::function<std::string(std::string_view value)>& toFolder);

}  // namespace qm::shell
