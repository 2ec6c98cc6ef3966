// Discovery from inside Wine: Linux Steam roots and libraries, Proton's
// environment, Lutris and Bottles prefixes, laid out in temporary folders
// whose Unix paths Wine maps back.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <utility>

#include "base/text.h"
#include "main_windows/system/game_discovery.h"
#include "main_windows/system/wine_discovery.h"
#include "platform/fault_injection.h"
#include "platform/platform.h"
#include "platform/wine.h"
#include "support/temp_dir.h"
#include "support/wine_paths.h"

namespace qm::shell {
namespace {

const std::string prefixGame = "drive_c\\Program Files (x86)\\Diablo II Resurrected";

const wchar_t kGameUninstallKey[] = L"SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Diablo II Resurrected";

class WineDiscovery : public ::testing::Test {
public:
    void SetUp() override {
        if (!os::runningUnderWine()) GTEST_SKIP() << "needs Wine";
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, kGameUninstallKey);
        // Under the Linux /tmp rather than the prefix's C: drive, whose Unix
        // paths pass through "dosdevices/c:" and so hold a colon, which Proton's
        // list of library paths cannot carry.
        static int counter = 0;
        base = "Z:\\tmp\\qm-wine-discovery-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++);
        test::removeTree(base);
        test::makeDirs(home());
    }
    void TearDown() override {
        if (!base.empty()) test::removeTree(base);
    }
    std::string home() const { return base + "\\홈\\플레이어"; }
    std::string at(std::string_view rel) const { return base + "\\" + std::string(rel); }
    WineHost host() const {
        WineHost h;
        h.underWine = true;
        h.home = home();
        h.toWindows = dosPathOf;
        return h;
    }
    // Wine maps a path whose folders exist; the folder is made first.
    static std::string unixOf(const std::string& windowsPath) {
        test::makeDirs(windowsPath);
        return test::unixPathOf(windowsPath);
    }
    // A game folder: D2R.exe beside a mods folder.
    static std::string game(const std::string& folder) {
        test::makeDirs(folder + "\\mods");
        test::writeFile(folder + "\\D2R.exe", "MZ");
        return folder;
    }
    // A Linux Steam root's libraryfolders.vdf listing libraries by their Unix paths.
    static void libraryFile(const std::string& root, const std::vector<std::string>& libraries) {
        std::string text = "\"libraryfolders\"\n{\n";
        for (size_t i = 0; i < libraries.size(); ++i) {
            text += "\t\"" + std::to_string(i) + "\"\n\t{\n\t\t\"path\"\t\t\"" + unixOf(libraries[i]) +
                    "\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"2536520\"\t\t\"40000000000\"\n\t\t}\n\t}\n";
        }
        test::writeFile(root + "\\steamapps\\libraryfolders.vdf", text + "}\n");
    }
    static void manifest(const std::string& library, const std::string& installdir) {
        test::writeFile(library + "\\steamapps\\appmanifest_2536520.acf",
                        "\"AppState\"\n{\n\t\"appid\"\t\t\"2536520\"\n\t\"installdir\"\t\t\"" + installdir + "\"\n}\n");
    }
    static std::string inSteam(const std::string& library, const std::string& folder = "Diablo II Resurrected") {
        return library + "\\steamapps\\common\\" + folder;
    }
    std::string base;
};

TEST_F(WineDiscovery, HomeSteamRootNamesASecondLibraryWithKoreanLetters) {
    const std::string root = home() + "\\.local\\share\\Steam";
    const std::string sdCard = at("run\\media\\SD 카드\\SteamLibrary");
    libraryFile(root, {root, sdCard});
    manifest(sdCard, "Diablo II Resurrected");
    const std::string gameFolder = game(inSteam(sdCard));
    EXPECT_EQ(detectD2RInstallPathWith(host()), gameFolder);
    EXPECT_EQ(dosPathOf(unixOf(gameFolder)), gameFolder);
}

TEST_F(WineDiscovery, EachKindOfPlace) {
    struct Case {
        const char* name;
        std::function<std::string(WineDiscovery&, WineHost&)> layout;  // returns the game folder
    } cases[] = {
        {"Proton's Steam client folder", [](WineDiscovery& t, WineHost& h) {
             h.steamClientPath = unixOf(t.at("client"));
             return game(inSteam(t.at("client")));
         }},
        {"Proton's library paths, with the manifest's folder", [](WineDiscovery& t, WineHost& h) {
             h.steamLibraryPaths = "/nonexistent/qm:" + unixOf(t.at("lib"));
             manifest(t.at("lib"), "D2R 한글");
             return game(inSteam(t.at("lib"), "D2R 한글"));
         }},
        {".steam/steam", [](WineDiscovery& t, WineHost&) { return game(inSteam(t.home() + "\\.steam\\steam")); }},
        {".steam/root", [](WineDiscovery& t, WineHost&) { return game(inSteam(t.home() + "\\.steam\\root")); }},
        {".steam/debian-installation",
         [](WineDiscovery& t, WineHost&) { return game(inSteam(t.home() + "\\.steam\\debian-installation")); }},
        {"Flatpak Steam", [](WineDiscovery& t, WineHost&) {
             return game(inSteam(t.home() + "\\.var\\app\\com.valvesoftware.Steam\\.local\\share\\Steam"));
         }},
        {"Flatpak Steam data", [](WineDiscovery& t, WineHost&) {
             return game(inSteam(t.home() + "\\.var\\app\\com.valvesoftware.Steam\\data\\Steam"));
         }},
        {"Battle.net in a Proton prefix of the native Steam", [](WineDiscovery& t, WineHost&) {
             test::makeDirs(t.home() + "\\.local\\share\\Steam\\steamapps\\compatdata\\2536520\\pfx");
             return game(t.home() + "\\.local\\share\\Steam\\steamapps\\compatdata\\3141592653\\pfx\\" + prefixGame);
         }},
        {"Battle.net in a Proton prefix of the Flatpak Steam", [](WineDiscovery& t, WineHost&) {
             return game(t.home() + "\\.var\\app\\com.valvesoftware.Steam\\.local\\share\\Steam\\steamapps\\compatdata\\"
                                    "2718281828\\pfx\\" + prefixGame);
         }},
        {"Lutris Battle.net", [](WineDiscovery& t, WineHost&) {
             return game(t.home() + "\\Games\\battlenet\\drive_c\\Program Files (x86)\\Diablo II Resurrected");
         }},
        {"Bottles bottle", [](WineDiscovery& t, WineHost&) {
             test::makeDirs(t.home() + "\\.local\\share\\bottles\\bottles\\Empty");
             return game(t.home() + "\\.local\\share\\bottles\\bottles\\배틀넷\\drive_c\\Program Files (x86)\\Diablo II Resurrected");
         }},
        {"Flatpak Bottles bottle", [](WineDiscovery& t, WineHost&) {
             return game(t.home() +
                         "\\.var\\app\\com.usebottles.bottles\\data\\bottles\\bottles\\bnet\\drive_c\\Program Files (x86)\\"
                         "Diablo II Resurrected");
         }},
    };
    for (const Case& c : cases) {
        test::removeTree(home());
        test::removeTree(at("client"));
        test::removeTree(at("lib"));
        test::makeDirs(home());
        WineHost h = host();
        const std::string expected = c.layout(*this, h);
        EXPECT_EQ(detectD2RInstallPathWith(h), expected) << c.name;
        // Outside Wine none of these places is looked at.
        h.underWine = false;
        EXPECT_EQ(detectD2RInstallPathWith(h), "") << c.name;
        EXPECT_TRUE(linuxGameCandidates(h).empty()) << c.name;
    }
}

TEST_F(WineDiscovery, OrderOfPreference) {
    WineHost h = host();
    const std::string lutris = game(home() + "\\Games\\battlenet\\drive_c\\Program Files (x86)\\Diablo II Resurrected");
    EXPECT_EQ(detectD2RInstallPathWith(h), lutris);
    // A copy inside a Proton prefix comes before Lutris and Bottles...
    const std::string inProton = game(home() + "\\.local\\share\\Steam\\steamapps\\compatdata\\100\\pfx\\" + prefixGame);
    EXPECT_EQ(detectD2RInstallPathWith(h), inProton);
    // ...and after every Steam copy of the game.
    const std::string steamSteam = game(inSteam(home() + "\\.steam\\steam"));
    EXPECT_EQ(detectD2RInstallPathWith(h), steamSteam);  // Steam roots before other prefixes
    const std::string localShare = game(inSteam(home() + "\\.local\\share\\Steam"));
    EXPECT_EQ(detectD2RInstallPathWith(h), localShare);
    h.steamLibraryPaths = unixOf(at("proton lib"));
    const std::string proton = game(inSteam(at("proton lib")));
    EXPECT_EQ(detectD2RInstallPathWith(h), proton);  // what Proton names first

    // The Windows places still come before all of them.
    const std::string windowsGame = game(at("C drive game"));
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kGameUninstallKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::u16string value = utf8ToUtf16(windowsGame);
    RegSetValueExW(key, L"InstallLocation", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * 2));
    RegCloseKey(key);
    EXPECT_EQ(detectD2RInstallPathWith(h), windowsGame);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kGameUninstallKey);
}

TEST_F(WineDiscovery, BrokenOrMissingFilesAreSkippedCandidates) {
    const std::string root = home() + "\\.local\\share\\Steam";
    const std::string lib = at("library");
    WineHost h = host();
    // Nothing there at all.
    EXPECT_EQ(detectD2RInstallPathWith(h), "");
    // A library file that is garbage, too large, or names what Wine cannot map:
    // the root itself is still a library.
    std::string tooLarge(kSmallFileLimit + 1, 'x');
    for (const std::string& content : {std::string("\0\1\2\"path\"", 9), tooLarge,
                                       std::string("\"path\" \"relative/lib\"\n\"path\" \"\"")}) {
        test::writeFile(root + "\\steamapps\\libraryfolders.vdf", content);
        EXPECT_EQ(detectD2RInstallPathWith(h), "") << content.size();
        const std::string inRoot = game(inSteam(root));
        EXPECT_EQ(detectD2RInstallPathWith(h), inRoot) << content.size();
        test::removeTree(inRoot);
    }
    // A manifest without installdir, or one that would climb, gives the default folder.
    libraryFile(root, {lib});
    for (const std::string& installdir : {std::string(""), std::string("..\\..\\elsewhere"), std::string("..")}) {
        manifest(lib, installdir);
        const std::string fallback = game(inSteam(lib));
        EXPECT_EQ(detectD2RInstallPathWith(h), fallback) << installdir;
        test::removeTree(fallback);
    }
    // A folder without D2R.exe, or with a folder of that name, is no game.
    test::makeDirs(inSteam(lib) + "\\mods");
    EXPECT_EQ(detectD2RInstallPathWith(h), "");
    test::makeDirs(inSteam(lib) + "\\D2R.exe");
    EXPECT_EQ(detectD2RInstallPathWith(h), "");
    // No home known: only Proton's folders would count.
    h.home.clear();
    game(inSteam(root));
    EXPECT_EQ(detectD2RInstallPathWith(h), "");
}

TEST(WineHostPaths, HomeFromWineHomeDir) {
    EXPECT_EQ(windowsPathOfNtPath("\\??\\Z:\\home\\deck"), "Z:\\home\\deck");
    EXPECT_EQ(windowsPathOfNtPath("\\??\\Z:\\home\\플레이어\\"), "Z:\\home\\플레이어");
    EXPECT_EQ(windowsPathOfNtPath("Z:\\home\\deck"), "");
    EXPECT_EQ(windowsPathOfNtPath("\\??\\unix\\home\\deck"), "");
    EXPECT_EQ(windowsPathOfNtPath(""), "");
    EXPECT_EQ(dosPathOf("relative/path"), "");
    EXPECT_EQ(dosPathOf(""), "");
}

// A mapping that is no path on a drive letter: Wine's own form for a Unix
// path outside every drive (\\?\unix\..., which Wine opens), a share, a
// relative path. The library a root's file lists, Proton's library and
// Proton's Steam client folder so mapped are never looked into.
TEST_F(WineDiscovery, MappingsOffTheDrivesAreNeverLookedAt) {
    const std::string root = home() + "\\.local\\share\\Steam";
    const std::string lib = at("library");
    libraryFile(root, {lib});
    manifest(lib, "Diablo II Resurrected");
    game(inSteam(lib));
    game(inSteam(at("client")));
    const std::string protonLib = game(inSteam(at("proton lib")));
    WineHost h = host();
    h.steamClientPath = unixOf(at("client"));
    h.steamLibraryPaths = unixOf(at("proton lib"));
    EXPECT_EQ(detectD2RInstallPathWith(h), protonLib);  // through Wine's own mapping

    const auto backslashed = [](std::string text) {
        std::replace(text.begin(), text.end(), '/', '\\');
        return text;
    };
    WineHost unmapped = h;
    unmapped.toWindows = [](std::string_view) { return std::string(); };
    os::fault::reset();
    (void)linuxGameCandidates(unmapped);
    const uint64_t unmappedCalls = os::fault::calls(os::Op::Any);
    struct Case {
        const char* name;
        std::function<std::string(std::string_view)> toWindows;
    } cases[] = {
        {"outside every drive", [&](std::string_view u) { return backslashed("\\\\?\\unix" + std::string(u)); }},
        {"a share", [&](std::string_view u) { return backslashed("\\\\host\\share" + std::string(u)); }},
        {"relative", [&](std::string_view u) { return backslashed(std::string(u.substr(1))); }},
    };
    // Relative to Z:\, the relative form would name the real folder.
    wchar_t before[MAX_PATH];
    const DWORD n = GetCurrentDirectoryW(MAX_PATH, before);
    ASSERT_TRUE(n > 0 && n < MAX_PATH);
    ASSERT_TRUE(SetCurrentDirectoryW(L"Z:\\"));
    for (const Case& c : cases) {
        h.toWindows = c.toWindows;
        EXPECT_EQ(detectD2RInstallPathWith(h), "") << c.name;
        os::fault::reset();
        const std::vector<std::string> candidates = linuxGameCandidates(h);
        EXPECT_EQ(os::fault::calls(os::Op::Any), unmappedCalls) << c.name;
        for (const std::string& candidate : candidates) EXPECT_EQ(localDrivePath(candidate), candidate) << c.name;
        for (const std::string& r : steamRoots(h)) EXPECT_EQ(localDrivePath(r), r) << c.name;
    }
    SetCurrentDirectoryW(before);
}

// Wine resolves ".." in a Unix path itself; a library, a Proton folder or a
// Steam client folder named with one is skipped all the same.
TEST_F(WineDiscovery, UnixPathsWithParentElementsAreSkipped) {
    const std::string root = home() + "\\.local\\share\\Steam";
    const std::string lib = at("library");
    const std::string gameFolder = game(inSteam(lib));
    game(inSteam(at("client")));
    game(inSteam(at("proton lib")));
    const std::string climbing = unixOf(at("x")) + "/../";
    test::writeFile(root + "\\steamapps\\libraryfolders.vdf", "\"path\"\t\"" + climbing + "library\"\n");
    WineHost h = host();
    h.steamClientPath = climbing + "client";
    h.steamLibraryPaths = climbing + "proton lib";
    EXPECT_EQ(dosPathOf(climbing + "library"), "");
    EXPECT_EQ(detectD2RInstallPathWith(h), "");
    test::writeFile(root + "\\steamapps\\libraryfolders.vdf", "\"path\"\t\"" + unixOf(lib) + "\"\n");
    EXPECT_EQ(detectD2RInstallPathWith(h), gameFolder);
}

// Two roots whose large files name the same two libraries many times over
// (once with a trailing slash): each library is looked into once, as when
// each file names each library once.
TEST_F(WineDiscovery, RepeatedLibrariesAreLookedIntoOnce) {
    const std::string lib = at("library"), other = at("other");
    const std::string unixLib = unixOf(lib), unixOther = unixOf(other);
    const std::vector<std::string> roots = {home() + "\\.local\\share\\Steam", home() + "\\.steam\\steam"};
    const auto write = [&](int times) {
        std::string text;
        for (int i = 0; i < times; ++i) text += "\"path\"\t\"" + unixLib + "\"\n\"path\"\t\"" + unixOther + "/\"\n";
        for (const std::string& root : roots) test::writeFile(root + "\\steamapps\\libraryfolders.vdf", text);
    };
    const WineHost h = host();
    const auto look = [&] {
        os::fault::reset();
        std::vector<std::string> candidates = linuxGameCandidates(h);
        return std::pair{os::fault::calls(os::Op::Any), std::move(candidates)};
    };
    write(1);
    const auto once = look();
    write(20000);
    const auto many = look();
    EXPECT_EQ(many.first, once.first);
    EXPECT_EQ(many.second, once.second);
    EXPECT_EQ(std::count(once.second.begin(), once.second.end(), inSteam(lib)), 1);
    EXPECT_EQ(std::count(once.second.begin(), once.second.end(), inSteam(other)), 1);
}

TEST(WineHostPaths, OnlyPathsOnADriveLetter) {
    EXPECT_EQ(windowsPathOfNtPath("\\??\\UNC\\host\\share\\deck"), "");
    EXPECT_EQ(windowsPathOfNtPath("\\??\\\\\\host\\share\\deck"), "");
    EXPECT_EQ(windowsPathOfNtPath("\\??\\Z:\\home\\..\\..\\srv"), "");
    EXPECT_EQ(windowsPathOfNtPath("\\??\\1:\\home\\deck"), "");
    EXPECT_EQ(dosPathOf("/tmp/../etc"), "");
    EXPECT_EQ(dosPathOf("/tmp/.."), "");
}

// A Deck with many Proton games: at most so many prefixes are looked into,
// the first ones in name order.
TEST_F(WineDiscovery, ProtonPrefixesAreBounded) {
    const std::string compat = home() + "\\.local\\share\\Steam\\steamapps\\compatdata";
    char name[16];
    for (size_t i = 0; i <= kMostProtonPrefixes; ++i) {
        std::snprintf(name, sizeof name, "%04zu", i);
        test::makeDirs(compat + "\\" + name + "\\pfx");
    }
    WineHost h = host();
    const std::vector<std::string> candidates = linuxGameCandidates(h);
    size_t inPrefixes = 0;
    for (const std::string& c : candidates) inPrefixes += c.find("\\compatdata\\") != std::string::npos;
    EXPECT_EQ(inPrefixes, kMostProtonPrefixes);
    const std::string last = game(compat + "\\0200\\pfx\\" + prefixGame);  // past the bound
    EXPECT_EQ(detectD2RInstallPathWith(h), "");
    const std::string first = game(compat + "\\0000\\pfx\\" + prefixGame);
    EXPECT_EQ(detectD2RInstallPathWith(h), first);
    test::removeTree(first);
    test::removeTree(last);

    // The figure for the record, every prefix without the game (not a timed test).
    constexpr int kRounds = 5;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; ++i) EXPECT_EQ(detectD2RInstallPathWith(h), "");
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
    std::printf("discovery with %zu Proton prefixes, none holding the game: %lld us per call\n", kMostProtonPrefixes,
                static_cast<long long>(us / kRounds));
}

// Every candidate absent: nothing is found. Not a timed test: the time per
// call is printed for the record, and the benchmarks are where speed is judged.
TEST_F(WineDiscovery, NothingPresentFindsNothing) {
    WineHost h = host();
    h.steamClientPath = unixOf(at("no client"));
    h.steamLibraryPaths = unixOf(at("no lib")) + ":" + unixOf(at("no lib 2"));
    constexpr int kRounds = 20;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; ++i) EXPECT_EQ(detectD2RInstallPathWith(h), "");
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
    std::printf("discovery with every candidate absent: %lld us per call (%zu Linux candidates)\n",
                static_cast<long long>(us / kRounds), linuxGameCandidates(h).size());
}

}  // namespace
}  // namespace qm::shell
