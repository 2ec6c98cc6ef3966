#include "main_windows/system/wine_discovery.h"

#include <windows.h>

#include <algorithm>

#include "app/candidate_paths.h"
#include "base/path_lexical.h"
#include "core/files/paths.h"
#include "core/text/steam_text.h"
#include "platform/platform.h"
#include "platform/wide.h"
#include "platform/wine.h"

namespace qm::shell {

namespace {

constexpr std::string_view kGameFolder = "Diablo II Resurrected";
// Battle.net's default place for the game, inside any Wine prefix.
constexpr std::string_view kPrefixGame = "drive_c\\Program Files (x86)\\Diablo II Resurrected";

// A Unix path as the Windows folder discovery may look at: what Wine maps it
// to, when that is a path on a drive letter (see localDrivePath).
std::string mappedFolder(const WineHost& host, std::string_view unixPath) {
    return host.toWindows ? localDrivePath(host.toWindows(unixPath)) : std::string();
}

// A library's game folder: the one its app manifest names, else Steam's default.
std::string gameInLibrary(const std::string& library) {
    const std::string steamApps = joinPath(library, "steamapps", PathStyle::Windows);
    auto manifest = readWholeFile(joinPath(steamApps, kSteamAppManifest, PathStyle::Windows), kSmallFileLimit);
    std::string folder = manifest.ok() ? steamFolderName(firstSteamTextValue(manifest.value(), "installdir")) : std::string();
    if (folder.empty()) folder = kGameFolder;
    return joinPath({steamApps, "common", folder}, PathStyle::Windows);
}

// The libraries a Linux Steam root's libraryfolders.vdf lists (Unix paths,
// mapped), then the root itself.
std::vector<std::string> librariesOfRoot(const WineHost& host, const std::string& root) {
    std::vector<std::string> out;
    auto text = readWholeFile(joinPath(root, "steamapps\\libraryfolders.vdf", PathStyle::Windows), kSmallFileLimit);
    if (text.ok()) {
        out = libraryFolders(text.value(), [&](std::string_view unixPath) { return mappedFolder(host, unixPath); });
    }
    out.push_back(root);
    return out;
}

// Every folder inside parent, in name order; nothing when it cannot be listed.
std::vector<std::string> subfolders(const std::string& parent) {
    std::vector<std::string> out;
    auto entries = os::listDir(parent);
    if (!entries.ok()) return out;
    for (const os::DirEntry& e : entries.value()) {
        if (e.isDir) out.push_back(joinPath(parent, e.name, PathStyle::Windows));
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> splitColons(std::string_view text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find(':', start), text.size());
        if (end > start) out.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

}  // namespace

std::string dosPathOf(std::string_view unixPath) {
    using DosName = WCHAR*(CDECL*)(const char*);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    auto convert = kernel ? reinterpret_cast<DosName>(reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_dos_file_name"))) : nullptr;
    // Wine resolves ".." itself, so a Unix path holding one is refused here,
    // as localDrivePath refuses a Windows one.
    if (convert == nullptr || unixPath.empty() || unixPath.front() != '/' || hasParentElement(unixPath)) return {};
    // Unix file names are bytes; Wine reads them as UTF-8, as Linux writes them.
    const std::string text(unixPath);
    WCHAR* dos = convert(text.c_str());
    if (dos == nullptr) return {};
    std::string out = localDrivePath(os::narrow(dos));
    HeapFree(GetProcessHeap(), 0, dos);
    return out;
}

std::string windowsPathOfNtPath(std::string_view ntPath) {
    constexpr std::string_view kPrefix = "\\??\\";
    if (ntPath.substr(0, kPrefix.size()) != kPrefix) return {};
    return localDrivePath(ntPath.substr(kPrefix.size()));
}

WineHost currentWineHost() {
    WineHost host;
    host.underWine = os::runningUnderWine();
    if (!host.underWine) return host;
    host.home = windowsPathOfNtPath(os::environmentVariable(L"WINEHOMEDIR"));
    host.steamClientPath = os::environmentVariable(L"STEAM_COMPAT_CLIENT_INSTALL_PATH");
    host.steamLibraryPaths = os::environmentVariable(L"STEAM_COMPAT_LIBRARY_PATHS");
    host.toWindows = dosPathOf;
    return host;
}

std::vector<std::string> linuxSteamRoots(const WineHost& host) {
    std::vector<std::string> roots;
    if (!host.underWine) return roots;
    // Steam started this exe through Proton: the root it names comes first.
    if (std::string root = mappedFolder(host, host.steamClientPath); !root.empty()) {
        roots.push_back(root);
    }
    if (!host.home.empty()) {
        for (std::string_view rel : {".local\\share\\Steam", ".steam\\steam", ".steam\\root", ".steam\\debian-installation",
                                     ".var\\app\\com.valvesoftware.Steam\\.local\\share\\Steam",
                                     ".var\\app\\com.valvesoftware.Steam\\data\\Steam"}) {
            roots.push_back(joinPath(host.home, rel, PathStyle::Windows));
        }
    }
    return roots;
}

std::vector<std::string> linuxGameCandidates(const WineHost& host) {
    std::vector<std::string> out;
    if (!host.underWine) return out;

    // Steam started this exe through Proton: the folders it names come
    // first. A library named by several roots (~/.steam/steam is a link to
    // ~/.local/share/Steam) is looked into once.
    FolderSet libraries;
    const auto addLibrary = [&](const std::string& library) {
        if (!library.empty() && libraries.insert(library)) out.push_back(gameInLibrary(library));
    };
    const std::vector<std::string> roots = linuxSteamRoots(host);
    for (const std::string& library : splitColons(host.steamLibraryPaths)) addLibrary(mappedFolder(host, library));
    for (const std::string& root : roots) {
        for (const std::string& library : librariesOfRoot(host, root)) addLibrary(library);
    }

    // Battle.net added to Steam as a non-Steam game runs in a Proton prefix
    // of that Steam: compatdata\<id>\pfx. A Deck holds one prefix per game
    // played, so each root's list is read once and bounded.
    size_t prefixes = 0;
    for (const std::string& root : roots) {
        if (prefixes == kMostProtonPrefixes) break;
        for (const std::string& prefix : subfolders(joinPath(root, "steamapps\\compatdata", PathStyle::Windows))) {
            if (prefixes == kMostProtonPrefixes) break;
            ++prefixes;
            out.push_back(joinPath({prefix, "pfx", kPrefixGame}, PathStyle::Windows));
        }
    }

    // Battle.net in a prefix of its own: Lutris's, or each Bottles bottle.
    if (!host.home.empty()) {
        const std::string programFiles(kPrefixGame);
        out.push_back(joinPath({host.home, "Games\\battlenet", programFiles}, PathStyle::Windows));
        for (std::string_view bottles : {".local\\share\\bottles\\bottles",
                                         ".var\\app\\com.usebottles.bottles\\data\\bottles\\bottles"}) {
            for (const std::string& bottle : subfolders(joinPath(host.home, bottles, PathStyle::Windows))) {
                out.push_back(joinPath(bottle, programFiles, PathStyle::Windows));
            }
        }
    }
    return out;
}

}  // namespace qm::shell
