#pragma once
// Finding the game from inside Wine or Proton (Steam Deck, Linux): the game
// then lives in a Linux Steam library or in another Wine prefix, which the
// Windows registry and default paths of this prefix never name.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qm::shell {

// What discovery needs to know of the Linux side. Outside Wine nothing is set.
struct WineHost {
    bool underWine = false;
    std::string home;                 // the Unix home as a Windows path, from WINEHOMEDIR
    std::string steamClientPath;      // STEAM_COMPAT_CLIENT_INSTALL_PATH, a Unix path
    std::string steamLibraryPaths;    // STEAM_COMPAT_LIBRARY_PATHS, Unix paths separated by ':'
    // A Unix path as a Windows path; empty when Wine cannot map it. Only a
    // result on a drive letter is looked at.
    std::function<std::string(std::string_view unixPath)> toWindows;
};

// This process's view, read from its environment and Wine's exports.
WineHost currentWineHost();
// kernel32's wine_get_dos_file_name: an absolute Unix path without ".."
// elements as a Windows path on a drive letter (see localDrivePath), or empty.
std::string dosPathOf(std::string_view unixPath);
// "\??\Z:\home\deck" (WINEHOMEDIR's form) as "Z:\home\deck"; empty when not that
// form or not a path localDrivePath takes.
std::string windowsPathOfNtPath(std::string_view ntPath);

// The Linux Steam roots, as Windows paths: the one Proton names, then those
// under the home. Not yet checked for existence; empty outside Wine.
std::vector<std::string> linuxSteamRoots(const WineHost& host);

// Proton prefixes looked into, over all Steam roots.
inline constexpr size_t kMostProtonPrefixes = 200;

// The Linux places the game may be, as Windows paths, most likely first: the
// Steam folders Proton names, the Linux Steam roots under the home with every
// library their libraryfolders.vdf lists, then Battle.net inside a Proton
// prefix of those roots, under Lutris or in Bottles. Not yet checked for
// D2R.exe; empty outside Wine.
std::vector<std::string> linuxGameCandidates(const WineHost& host);

}  // namespace qm::shell
