#include "main_windows/system/game_discovery.h"

#include "main_windows/system/deferred_libraries.h"

#include "base/path_lexical.h"
#include "core/files/paths.h"
#include "core/text/steam_text.h"
#include "main_windows/system/wine_discovery.h"
#include "platform/platform.h"
#include "platform/wide.h"

namespace qm::shell {

namespace {

std::wstring expandEnvironment(const std::wstring& text) {
    const DWORD n = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
    if (n == 0) return text;
    std::wstring buf(n, L'\0');
    const DWORD got = ExpandEnvironmentStringsW(text.c_str(), buf.data(), n);
    if (got == 0 || got > n) return text;
    buf.resize(got - 1);
    return buf;
}

std::string unescapeBackslashes(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        out.push_back(value[i]);
        if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == '\\') ++i;
    }
    return out;
}

const wchar_t kSteamKey[] = L"Software\\Valve\\Steam";

// An environment variable naming a folder, under the same rule as the
// registry's values.
std::string environmentFolder(const wchar_t* name) { return localDrivePath(os::environmentVariable(name)); }

// The libraries a Windows Steam library file lists, written with doubled
// backslashes.
std::vector<std::string> librariesListedIn(std::string_view libraryFile) {
    auto text = readWholeFile(libraryFile, kSmallFileLimit);
    if (!text.ok()) return {};
    return libraryFolders(text.value(), [](std::string_view raw) { return localDrivePath(unescapeBackslashes(raw)); });
}

// The game folder a library's app manifest names; empty without a manifest
// or when its installdir is no single folder name.
std::string gameInLibrary(const std::string& library) {
    const std::string steamApps = joinPath(library, "steamapps", PathStyle::Windows);
    auto manifest = readWholeFile(joinPath(steamApps, kSteamAppManifest, PathStyle::Windows), kSmallFileLimit);
    if (!manifest.ok()) return {};
    const std::string folder = steamFolderName(firstSteamTextValue(manifest.value(), "installdir"));
    return folder.empty() ? folder : joinPath({steamApps, "common", folder}, PathStyle::Windows);
}

}  // namespace

bool dirExists(std::string_view path) {
    auto st = os::statFollow(path);
    return st.ok() && st.value().isDir;
}

bool fileExists(std::string_view path) {
    auto st = os::statFollow(path);
    return st.ok() && !st.value().isDir;
}

bool isValidD2RInstallPath(std::string_view path) {
    const std::string p = cleanCandidatePath(path);
    if (p.empty() || !dirExists(p)) return false;
    return fileExists(joinPath(p, "D2R.exe", PathStyle::Windows));
}

std::string readRegistryString(HKEY root, std::wstring_view subkey, std::wstring_view name) {
    const std::wstring sub(subkey), value(name);
    HKEY key = nullptr;
    if (regOpenKeyEx(root, sub.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS || key == nullptr) return {};
    std::string out;
    DWORD type = 0, size = 0;
    if (regQueryValueEx(key, value.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS && size != 0 &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
        std::wstring buf(size / 2 + 2, L'\0');
        DWORD bytes = size;
        if (regQueryValueEx(key, value.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(buf.data()), &bytes) ==
            ERROR_SUCCESS) {
            buf.resize(wcsnlen(buf.c_str(), buf.size()));
            if (type == REG_EXPAND_SZ) buf = expandEnvironment(buf);
            out = localDrivePath(os::narrow(buf));
        }
    }
    regCloseKey(key);
    return out;
}

std::vector<std::string> steamGamePathsFromLibraryFolders(std::string_view libraryFile) {
    std::vector<std::string> out;
    for (const std::string& library : librariesListedIn(libraryFile)) {
        if (std::string game = gameInLibrary(library); !game.empty()) out.push_back(std::move(game));
    }
    return out;
}

std::string detectD2RInstallPath() { return detectD2RInstallPathWith(currentWineHost()); }

std::string detectD2RInstallPathWith(const WineHost& host) {
    std::vector<std::string> games = detectD2RInstallPaths(host);
    return games.empty() ? std::string() : games.front();
}

std::vector<std::string> detectD2RInstallPaths(const WineHost& host) {
    std::vector<std::string> candidates{readRegistryString(
        HKEY_LOCAL_MACHINE, L"SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Diablo II Resurrected",
        L"InstallLocation")};
    const std::string programFiles = environmentFolder(L"ProgramFiles");
    const std::string programFilesX86 = environmentFolder(L"ProgramFiles(x86)");

    // Each library file is read once, and each library that one or both
    // list is looked into once.
    std::vector<std::string> libraryFiles;
    const std::string steam = readRegistryString(HKEY_CURRENT_USER, kSteamKey, L"SteamPath");
    if (!steam.empty()) libraryFiles.push_back(joinPath({steam, "steamapps", "libraryfolders.vdf"}, PathStyle::Windows));
    if (!programFilesX86.empty()) {
        libraryFiles.push_back(joinPath({programFilesX86, "Steam", "steamapps", "libraryfolders.vdf"}, PathStyle::Windows));
    }
    FolderSet seenFiles, seenLibraries;
    for (const std::string& file : libraryFiles) {
        if (!seenFiles.insert(file)) continue;
        for (const std::string& library : librariesListedIn(file)) {
            if (!seenLibraries.insert(library)) continue;
            if (std::string game = gameInLibrary(library); !game.empty()) candidates.push_back(std::move(game));
        }
    }
    if (!programFiles.empty()) candidates.push_back(joinPath({programFiles, "Battle.net", "Games", "Diablo II Resurrected"}, PathStyle::Windows));
    if (!programFilesX86.empty()) {
        candidates.push_back(joinPath({programFilesX86, "Steam", "steamapps", "common", "Diablo II Resurrected"}, PathStyle::Windows));
    }
    for (std::string& game : linuxGameCandidates(host)) candidates.push_back(std::move(game));

    FolderSet seen;
    std::vector<std::string> games;
    for (const std::string& candidate : candidates) {
        const std::string clean = localDrivePath(candidate);
        if (clean.empty() || !seen.insert(clean)) continue;
        if (isValidD2RInstallPath(clean)) games.push_back(clean);
    }
    return games;
}

std::vector<std::string> steamRoots(const WineHost& host) {
    std::vector<std::string> candidates{readRegistryString(HKEY_CURRENT_USER, kSteamKey, L"SteamPath")};
    const std::string programFilesX86 = environmentFolder(L"ProgramFiles(x86)");
    if (!programFilesX86.empty()) candidates.push_back(joinPath(programFilesX86, "Steam", PathStyle::Windows));
    for (std::string& root : linuxSteamRoots(host)) candidates.push_back(std::move(root));
    std::vector<std::string> out;
    FolderSet seen;
    for (const std::string& candidate : candidates) {
        const std::string clean = localDrivePath(candidate);
        if (clean.empty() || !seen.insert(clean) || !dirExists(clean)) continue;
        out.push_back(clean);
    }
    return out;
}

std::string browseInitialFolder(std::string_view typed) {
    const std::string folder = cleanCandidatePath(typed);
    if (!folder.empty() && dirExists(folder)) return folder;
    const std::string game = detectD2RInstallPath();
    if (game.empty()) return {};
    const std::string mods = joinPath(game, "mods", PathStyle::Windows);
    return dirExists(mods) ? mods : game;
}

}  // namespace qm::shell
