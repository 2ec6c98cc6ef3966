// Discovery reads the registry of the test's own Wine prefix, Steam files in
// temporary folders and this process's environment.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

#include "base/text.h"
#include "main_windows/system/game_discovery.h"
#include "main_windows/system/wine_discovery.h"
#include "platform/fault_injection.h"
#include "platform/wide.h"
#include "support/temp_dir.h"

namespace qm::shell {
namespace {

// Checks the search for the game folder and, above all, which paths it may touch on the way. The
// fixture plants registry values, environment variables, Steam library files and manifests; the
// tests then call a single step, such as localDrivePath or steamGamePathsFromLibraryFolders, or
// the whole search through detectD2RInstallPath and detectD2RInstallPathWith. Counters in
// os::fault show what a returned path cannot: that a refused path cost no system call. Registry,
// environment and current folder outlive a test, so they are put back, and two runs at once in one
// prefix would disturb each other.
const wchar_t kUninstallKey[] = L"SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Diablo II Resurrected";
const wchar_t kSteamKey[] = L"Software\\Valve\\Steam";

std::wstring wide(std::string_view s) { return os::widen(s); }

// Makes the key when it is missing, so no test has to prepare it. The stored size includes the
// terminating null, hence the + 1 before the multiplication.
void setRegistry(HKEY root, const wchar_t* subkey, const wchar_t* name, DWORD type, const std::wstring& value) {
    HKEY key = nullptr;
    // The assertion returns from this helper and not from the test, which goes on with the failure
    // recorded.
    ASSERT_EQ(RegCreateKeyExW(root, subkey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
    RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

// Each test gets its own object and with it its own dir. State outside that folder is cleared
// twice: before the test, in case an earlier run was cut off, and after it, for the tests that
// follow.
class Discovery : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    // Failures to delete are ignored, because usually nothing is there. Any value a test adds
    // under the uninstall key goes with the key. Under the Steam key SteamPath alone is removed,
    // so a test that plants another value there must delete it itself.
    static void clear() {
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, kUninstallKey);
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kSteamKey, L"SteamPath");
        SetEnvironmentVariableW(L"ProgramFiles", nullptr);
        SetEnvironmentVariableW(L"ProgramFiles(x86)", nullptr);
        os::fault::reset();
    }
    std::string at(std::string_view rel) const { return dir / rel; }
    // A game folder with D2R.exe (or a folder of that name).
    std::string game(const std::string& folder, bool exeIsFolder = false) const {
        test::makeDirs(folder + "\\mods");
        if (exeIsFolder) {
            test::makeDirs(folder + "\\D2R.exe");
        } else {
            test::writeFile(folder + "\\D2R.exe", "MZ");
        }
        return folder;
    }
    // A Steam library file listing libraries whose manifests name the game's folder.
    void library(const std::string& file, const std::vector<std::string>& libraries) const {
        // Gives every library a manifest. Tests that need a library without one, or with another
        // installdir, call manifest() and libraryText() separately or change the file afterwards.
        for (const std::string& lib : libraries) manifest(lib, "Diablo II Resurrected");
        test::writeFile(file, libraryText(libraries));
    }
    // A library file's text, its paths written with doubled backslashes as Steam writes them.
    static std::string libraryText(const std::vector<std::string>& paths) {
        // With no paths the result is still a complete file with an empty outer block, which
        // serves as the baseline when the cost of refused paths is measured.
        std::string text = "\"libraryfolders\"\n{\n";
        int i = 0;
        for (const std::string& path : paths) {
            std::string doubled;
            for (char c : path) {
                doubled.push_back(c);
                if (c == '\\') doubled.push_back('\\');
            }
            text += "\t\"" + std::to_string(i++) + "\"\n\t{\n\t\t\"path\"\t\t\"" + doubled + "\"\n\t}\n";
        }
        return text + "}\n";
    }
    // The installdir goes into the file exactly as given, without the doubling that libraryText
    // does for paths. A second call for the same library replaces the first manifest.
    static void manifest(const std::string& lib, const std::string& installdir) {
        test::writeFile(lib + "\\steamapps\\appmanifest_2536520.acf",
                        "\"AppState\"\n{\n\t\"appid\"\t\"2536520\"\n\t\"installdir\"\t\"" + installdir + "\"\n}\n");
    }
    // Every kind of path that names no folder on a drive letter, each built
    // from a real folder where the form allows, so that only the rule keeps
    // discovery from finding what lies there. Relative forms need the current
    // folder at dir.
    std::vector<std::pair<std::string, std::string>> offDrive(const std::string& folder) const {
        // The folder must lie below dir, since its front is cut off by length together with one
        // separator. With dir at C:\t and folder C:\t\game, rel is game.
        const std::string rel = folder.substr(dir.path().size() + 1);
        // For that same example the form relative to the drive is C:game, the rooted one is
        // \t\game, and the climbing one is C:\t\game\..\..\t\game, which resolves to the real
        // folder. The order of the entries does not depend on the folder, so lists built for two
        // folders can be walked by one index.
        return {
            {"UNC", "\\\\host\\share\\" + rel},
            {"UNC with forward slashes", "//host/share/" + rel},
            {"UNC in the long form", "\\\\?\\UNC\\host\\share\\" + rel},
            {"GLOBALROOT", "\\\\?\\GLOBALROOT\\Device\\Mup\\host\\share\\" + rel},
            {"named pipe", "\\\\.\\pipe\\" + rel},
            {"long form of the real folder", "\\\\?\\" + folder},
            {"device form of the real folder", "\\\\.\\" + folder},
            {"NT form of the real folder", "\\??\\" + folder},
            {"relative", rel},
            {"relative to a drive's current folder", folder.substr(0, 2) + rel},
            {"rooted without a drive", folder.substr(2)},
            {"climbing back into the real folder", folder + "\\..\\..\\" + parentName(folder) + "\\" + leafName(folder)},
            {"a device name", folder + "\\COM1"},
            {"a digit for a drive", "1:\\" + rel},
        };
    }
    // Without a backslash rfind gives npos, and npos + 1 wraps to 0, so the whole text is
    // returned.
    static std::string leafName(const std::string& path) { return path.substr(path.rfind('\\') + 1); }
    // Takes the leaf off and then the leaf of what remains: C:\t\game gives t.
    static std::string parentName(const std::string& path) { return leafName(path.substr(0, path.rfind('\\'))); }
    // Runs with the current folder at dir, then puts it back.
    void inDir(const std::function<void()>& body) const {
        wchar_t before[MAX_PATH];
        const DWORD n = GetCurrentDirectoryW(MAX_PATH, before);
        // When the buffer is too small the call returns the size it needs instead of the length
        // written, so the upper bound shows that before holds a whole path.
        ASSERT_TRUE(n > 0 && n < MAX_PATH);
        // If dir cannot be entered, body does not run at all, and the failure is recorded here.
        ASSERT_TRUE(SetCurrentDirectoryW(wide(dir.path()).c_str()));
        body();
        // A fatal assertion in body returns from body alone, so this line is still reached.
        // Windows refuses to delete a folder that is a process's current one, so staying in dir
        // would stand in the way of its removal.
        SetCurrentDirectoryW(before);
    }
    test::TempDir dir;
};

// This step only tidies text and does not judge it: the relative path with a climbing element
// resolves to x here, whereas localDrivePath refuses both kinds. Of the spaces, those outside the
// quotes go and those inside stay.
TEST_F(Discovery, CleanCandidatePath) {
    struct Case {
        const char* in;
        const char* want;
    } cases[] = {
        {"  \"C:\\Games\\D2R\"  ", "C:\\Games\\D2R"},
        {"\"\"C:/Games//D2R/\"\"", "C:\\Games\\D2R"},
        {"\t\"\"\t", ""},
        {"", ""},
        {"\"  spaced  \"", "  spaced  "},
        {"relative\\..\\x", "x"},
    };
    for (const Case& c : cases) EXPECT_EQ(cleanCandidatePath(c.in), c.want) << c.in;
}

// Covers both string types. The plain value loses its spaces, quotes and final backslash; the
// expandable one has its variable filled in from this process's environment, giving
// D:\Library\Game.
TEST_F(Discovery, RegistryStringsAreBareExpandedPaths) {
    setRegistry(HKEY_LOCAL_MACHINE, kUninstallKey, L"Quoted", REG_SZ, L"  \"C:\\Games\\Diablo II Resurrected\\\"  ");
    setRegistry(HKEY_LOCAL_MACHINE, kUninstallKey, L"Expand", REG_EXPAND_SZ, L"%QM_TEST_ROOT%\\Game");
    SetEnvironmentVariableW(L"QM_TEST_ROOT", L"D:\\Library");
    DWORD number = 7;
    HKEY key = nullptr;
    // Opens without creating, so the key has to exist from the setRegistry calls above.
    RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_WRITE, &key);
    RegSetValueExW(key, L"Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    RegCloseKey(key);
    EXPECT_EQ(readRegistryString(HKEY_LOCAL_MACHINE, kUninstallKey, L"Quoted"), "C:\\Games\\Diablo II Resurrected");
    EXPECT_EQ(readRegistryString(HKEY_LOCAL_MACHINE, kUninstallKey, L"Expand"), "D:\\Library\\Game");
    // The wrong type is answered like an absent value or key, with empty text and no error.
    EXPECT_EQ(readRegistryString(HKEY_LOCAL_MACHINE, kUninstallKey, L"Number"), "");
    EXPECT_EQ(readRegistryString(HKEY_LOCAL_MACHINE, kUninstallKey, L"Missing"), "");
    EXPECT_EQ(readRegistryString(HKEY_LOCAL_MACHINE, L"SOFTWARE\\No\\Such\\Key", L"x"), "");
    SetEnvironmentVariableW(L"QM_TEST_ROOT", nullptr);
}

TEST_F(Discovery, SteamLibrariesInFileOrderWithDoubledBackslashes) {
    game(at("lib1\\steamapps\\common\\Diablo II Resurrected"));
    test::makeDirs(at("nomanifest"));
    library(at("steam\\steamapps\\libraryfolders.vdf"), {at("lib1"), at("lib2")});
    // lib2 remains in the list but has no manifest any more, so one game is left. The last check
    // shows that an unreadable library file gives an empty list.
    test::removeTree(at("lib2\\steamapps\\appmanifest_2536520.acf"));
    const auto games = steamGamePathsFromLibraryFolders(at("steam\\steamapps\\libraryfolders.vdf"));
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(games[0], at("lib1\\steamapps\\common\\Diablo II Resurrected"));
    EXPECT_TRUE(steamGamePathsFromLibraryFolders(at("missing.vdf")).empty());
}

// Five valid games stand side by side, and each one found is spoiled before the next search. The
// sequence of answers is therefore the ranking itself: uninstall entry, libraries as the file
// lists them, Battle.net, then Steam's default folder.
TEST_F(Discovery, OrderOfPreference) {
    const std::string uninstall = at("uninstall\\D2R");
    const std::string lib1 = at("lib1\\steamapps\\common\\Diablo II Resurrected");
    const std::string lib2 = at("lib2\\steamapps\\common\\Diablo II Resurrected");
    const std::string battle = at("pf\\Battle.net\\Games\\Diablo II Resurrected");
    const std::string steamDefault = at("pf86\\Steam\\steamapps\\common\\Diablo II Resurrected");
    for (const std::string& g : {uninstall, lib1, lib2, battle, steamDefault}) game(g);
    library(at("pf86\\Steam\\steamapps\\libraryfolders.vdf"), {at("lib1"), at("lib2")});
    // The quotes and the trailing space have to be cleaned off between the registry and the
    // result.
    setRegistry(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation", REG_SZ, L"\"" + wide(uninstall) + L"\" ");
    SetEnvironmentVariableW(L"ProgramFiles", wide(at("pf")).c_str());
    SetEnvironmentVariableW(L"ProgramFiles(x86)", wide(at("pf86")).c_str());

    EXPECT_EQ(detectD2RInstallPath(), uninstall);
    // The folder and its mods subfolder stay, so it is the missing exe that rules this candidate
    // out.
    test::removeTree(uninstall + "\\D2R.exe");
    EXPECT_EQ(detectD2RInstallPath(), lib1);
    test::removeTree(lib1 + "\\D2R.exe");
    test::makeDirs(lib1 + "\\D2R.exe");  // a folder named D2R.exe does not count
    EXPECT_EQ(detectD2RInstallPath(), lib2);
    test::removeTree(lib2);
    EXPECT_EQ(detectD2RInstallPath(), battle);
    test::removeTree(battle);
    EXPECT_EQ(detectD2RInstallPath(), steamDefault);
    test::removeTree(steamDefault + "\\D2R.exe");
    EXPECT_EQ(detectD2RInstallPath(), "");
}

TEST_F(Discovery, TheSameLibraryFileIsReadOnce) {
    library(at("pf86\\Steam\\steamapps\\libraryfolders.vdf"), {at("lib1")});
    SetEnvironmentVariableW(L"ProgramFiles(x86)", wide(at("pf86")).c_str());
    // Drops the calls counted so far, so that the figure covers the search and not the setup.
    os::fault::reset();
    (void)detectD2RInstallPath();
    const uint64_t once = os::fault::calls(os::Op::OpenRead);
    // The same file through SteamPath, in other letter case and with forward slashes.
    std::string other = at("PF86/steam");
    for (char& c : other) {
        if (c == '\\') c = '/';
    }
    setRegistry(HKEY_CURRENT_USER, kSteamKey, L"SteamPath", REG_SZ, wide(other));
    os::fault::reset();
    (void)detectD2RInstallPath();
    // The SteamPath route adds no open, so the two spellings were recognised as one file despite
    // letter case and slashes.
    EXPECT_EQ(os::fault::calls(os::Op::OpenRead), once);
    EXPECT_EQ(once, 2u);  // the library file and its one manifest
}

TEST_F(Discovery, HugeOrGarbageSteamFilesAreHarmless) {
    const std::string mib(1 << 20, 'x');
    std::string garbage(6 << 20, '\0');
    // With a fixed seed the noise is identical on every run and a failure can be reproduced.
    // Overflow of the unsigned product wraps, and the top byte of each state is used.
    uint32_t x = 7;
    for (char& c : garbage) {
        x = x * 1103515245 + 12345;
        c = static_cast<char>(x >> 24);
    }
    std::string huge;
    while (huge.size() < (5u << 20)) huge += "\t\"path\"\t\"" + std::string(1000, 'y') + "\"\n";
    // Three shapes of bad input: a single value of 1 MiB, 6 MiB of noise, and more than 5 MiB of
    // well-formed lines that repeat one path of 1000 characters.
    for (const std::string& content : {std::string("\"path\" \"") + mib + "\"", garbage, huge}) {
        test::writeFile(at("steam\\steamapps\\libraryfolders.vdf"), content);
        test::writeFile(at("lib\\steamapps\\appmanifest_2536520.acf"), content);
        const auto games = steamGamePathsFromLibraryFolders(at("steam\\steamapps\\libraryfolders.vdf"));
        // No library they name holds the game.
        EXPECT_EQ(games.size(), 0u);
    }
    // A manifest whose installdir is a mebibyte long gives that one folder.
    library(at("steam2\\steamapps\\libraryfolders.vdf"), {at("lib2")});
    // Replaces the manifest that library() has just written.
    test::writeFile(at("lib2\\steamapps\\appmanifest_2536520.acf"), "\"installdir\" \"" + mib + "\"");
    const auto games = steamGamePathsFromLibraryFolders(at("steam2\\steamapps\\libraryfolders.vdf"));
    ASSERT_EQ(games.size(), 1u);
    // Nothing is cut short: the expected length is the common folder's path plus all 1,048,576
    // characters of the name.
    EXPECT_EQ(games[0].size(), at("lib2\\steamapps\\common\\").size() + mib.size());
}

// A path is accepted when it starts with an ASCII letter, a colon and a separator; the answer is
// the cleaned path, and a refusal is empty text. A climbing element refuses the whole path even if
// it would stay on the drive, while a single dot is dropped and three dots are an ordinary name.
TEST_F(Discovery, OnlyPathsOnADriveLetterAreTaken) {
    struct Case {
        const char* in;
        const char* want;
    } cases[] = {
        {"C:\\Games\\D2R", "C:\\Games\\D2R"},
        {"  \"d:/Games//D2R/\"  ", "d:\\Games\\D2R"},
        {"Z:\\", "Z:\\"},
        {"C:\\Games\\...\\D2R", "C:\\Games\\...\\D2R"},
        {"C:\\Games\\CONSOLE\\COM10\\LPTX", "C:\\Games\\CONSOLE\\COM10\\LPTX"},
        {"C:\\Games\\.\\D2R", "C:\\Games\\D2R"},
        {"C:\\Games\\한글", "C:\\Games\\한글"},
        {"\\\\host\\share\\D2R", ""},
        {"//host/share/D2R", ""},
        {"\\/host\\share", ""},
        {"\\\\?\\C:\\Games", ""},
        {"\\\\?\\UNC\\host\\share", ""},
        {"\\\\?\\GLOBALROOT\\Device\\Mup\\host\\share", ""},
        {"\\\\.\\pipe\\steam", ""},
        {"\\\\.\\C:\\Games", ""},
        {"\\??\\C:\\Games", ""},
        {"Games\\D2R", ""},
        {"C:Games", ""},
        {"C:", ""},
        {"\\Games", ""},
        {"1:\\Games", ""},
        {"\xEF\xBC\xA3:\\Games", ""},  // a full-width C
        {"C:\\Games\\..\\D2R", ""},
        {"C:/Games/../../Windows", ""},
        {"C:\\..", ""},
        {"C:\\Games\\NUL", ""},
        {"C:\\Games\\com1.txt\\D2R", "C:\\Games\\com1.txt\\D2R"},  // a device only as the last element
        {"C:\\aux\\SteamLibrary", "C:\\aux\\SteamLibrary"},
        {"C:\\Games\\com1.txt", ""},
        {"C:\\Games\\NUL\\", ""},
        {"C:\\Games\\prn. ", ""},
        {"C:\\Games\\Lpt\xC2\xB9", ""},
        {"C:\\Games\\aux ", ""},
        {"C:\\Games\\CONOUT$", ""},
        {"C:\\Games\\D2R\x01", ""},
        {"C:\\Games\\D2R::$INDEX_ALLOCATION", ""},  // the folder under another spelling
        {"C:\\x:stream", ""},
        {"C:\\Games:\\D2R", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(localDrivePath(c.in), c.want) << c.in;

    // A folder name is returned unchanged or refused, without any repair. Separators, colons,
    // control characters and device names refuse it, the last with an extension too, as in
    // com9.log.
    for (const char* name : {"Diablo II Resurrected", "D2R 한글", "...", "a.b"}) EXPECT_EQ(steamFolderName(name), name);
    for (const char* name : {"", ".", "..", "..\\..\\elsewhere", "sub\\folder", "sub/folder", "C:\\Games", "C:", "NUL",
                             "com9.log", "D2R\t"}) {
        EXPECT_EQ(steamFolderName(name), "") << name;
    }
}

// Steam's and the uninstall entry's registry values may name a UNC or device
// path, or a relative one: discovery makes no system call for them at all,
// even where the same game or Steam folder is found when named plainly.
TEST_F(Discovery, RegistryPathsOffTheDrivesAreNeverLookedAt) {
    const std::string gameFolder = at("game");
    game(gameFolder);
    const std::string steam = at("steam");
    library(steam + "\\steamapps\\libraryfolders.vdf", {at("lib")});
    const std::string steamGame = at("lib\\steamapps\\common\\Diablo II Resurrected");
    game(steamGame);
    const WineHost windowsOnly;
    inDir([&] {
        // Both lists come in the same order, so index i pairs the same form of the game folder and
        // of the Steam folder in one round.
        const auto gameForms = offDrive(gameFolder);
        const auto steamForms = offDrive(steam);
        for (size_t i = 0; i < gameForms.size(); ++i) {
            const std::string& name = gameForms[i].first;
            setRegistry(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation", REG_SZ, wide(gameForms[i].second));
            setRegistry(HKEY_CURRENT_USER, kSteamKey, L"SteamPath", REG_SZ, wide(steamForms[i].second));
            os::fault::reset();
            EXPECT_EQ(detectD2RInstallPathWith(windowsOnly), "") << name;
            EXPECT_TRUE(steamRoots(windowsOnly).empty()) << name;
            // Covers both calls since the reset. The registry reads they make are not among the
            // counted calls, or zero could not be reached.
            EXPECT_EQ(os::fault::calls(os::Op::Any), 0u) << name;
            // The refusal already happens where the value is read, so any caller of
            // readRegistryString gets empty text for such a path.
            EXPECT_EQ(readRegistryString(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation"), "") << name;
            EXPECT_EQ(readRegistryString(HKEY_CURRENT_USER, kSteamKey, L"SteamPath"), "") << name;
        }
        // An expanded value is judged after its expansion.
        SetEnvironmentVariableW(L"QM_TEST_SHARE", L"\\\\host\\share");
        // Expands to \\host\share\D2R, a UNC path that the stored text does not show.
        setRegistry(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation", REG_EXPAND_SZ, L"%QM_TEST_SHARE%\\D2R");
        setRegistry(HKEY_CURRENT_USER, kSteamKey, L"SteamPath", REG_EXPAND_SZ, L"%QM_TEST_SHARE%\\Steam");
        os::fault::reset();
        EXPECT_EQ(detectD2RInstallPathWith(windowsOnly), "");
        EXPECT_EQ(os::fault::calls(os::Op::Any), 0u);
        SetEnvironmentVariableW(L"QM_TEST_SHARE", nullptr);
    });
    // Named plainly, the same folders are found.
    setRegistry(HKEY_CURRENT_USER, kSteamKey, L"SteamPath", REG_SZ, wide(steam));
    // The uninstall entry still holds %QM_TEST_SHARE%\D2R, whose variable is gone, and yields
    // nothing, so the Steam game answers. Once the entry names the game folder plainly, it wins by
    // rank.
    EXPECT_EQ(detectD2RInstallPathWith(windowsOnly), steamGame);
    EXPECT_EQ(steamRoots(windowsOnly), std::vector<std::string>{steam});
    setRegistry(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation", REG_SZ, wide(gameFolder));
    EXPECT_EQ(detectD2RInstallPathWith(windowsOnly), gameFolder);
}

// A library file's path values in the same forms: none is looked into, so
// reading the file costs what reading a file that lists nothing costs.
TEST_F(Discovery, LibraryPathsOffTheDrivesAreNeverLookedAt) {
    const std::string lib = at("lib");
    manifest(lib, "Diablo II Resurrected");
    game(lib + "\\steamapps\\common\\Diablo II Resurrected");
    const std::string file = at("steam\\steamapps\\libraryfolders.vdf");
    inDir([&] {
        test::writeFile(file, libraryText({}));
        os::fault::reset();
        EXPECT_TRUE(steamGamePathsFromLibraryFolders(file).empty());
        // The library file itself has to be opened and read, so the yardstick is this count and
        // not zero. A single look into a refused path would raise the figure above it.
        const uint64_t nothing = os::fault::calls(os::Op::Any);
        for (const auto& [name, path] : offDrive(lib)) {
            test::writeFile(file, libraryText({path}));
            os::fault::reset();
            EXPECT_TRUE(steamGamePathsFromLibraryFolders(file).empty()) << name;
            EXPECT_EQ(os::fault::calls(os::Op::Any), nothing) << name;
        }
    });
    // The counter-check: the same library named plainly gives its game, so the empty results above
    // are due to the form of the path.
    test::writeFile(file, libraryText({lib}));
    EXPECT_EQ(steamGamePathsFromLibraryFolders(file).size(), 1u);
}

// installdir is one folder name inside steamapps\common: one that climbs,
// holds a separator or names a device gives no game, even where a game lies
// at the place it would lead to.
TEST_F(Discovery, InstallDirIsOneFolderName) {
    const std::string lib = at("lib");
    const std::string file = at("steam\\steamapps\\libraryfolders.vdf");
    test::writeFile(file, libraryText({lib}));
    // Nothing is created at this place, so SteamPath is the route by which the search reaches the
    // library file.
    SetEnvironmentVariableW(L"ProgramFiles(x86)", wide(at("steam-pf86")).c_str());
    setRegistry(HKEY_CURRENT_USER, kSteamKey, L"SteamPath", REG_SZ, wide(at("steam")));
    const WineHost windowsOnly;
    struct Case {
        std::string installdir;
        std::string gameAt;  // where the game lies that the installdir would lead to
    } cases[] = {
        {"..\\..\\elsewhere", lib + "\\elsewhere"},
        {"../../elsewhere", lib + "\\elsewhere"},
        {"..", lib + "\\steamapps"},
        {".", lib + "\\steamapps\\common"},
        {"sub\\Diablo II Resurrected", lib + "\\steamapps\\common\\sub\\Diablo II Resurrected"},
        {"sub/Diablo II Resurrected", lib + "\\steamapps\\common\\sub\\Diablo II Resurrected"},
    };
    for (const Case& c : cases) {
        // Puts a real game where the name would lead. From lib\steamapps\common, ..\..\elsewhere
        // ends at lib\elsewhere, so joining the name unchecked would find this game and fail the
        // test.
        game(c.gameAt);
        manifest(lib, c.installdir);
        EXPECT_TRUE(steamGamePathsFromLibraryFolders(file).empty()) << c.installdir;
        EXPECT_EQ(detectD2RInstallPathWith(windowsOnly), "") << c.installdir;
        // Takes the game away again, so that no later case can find it by accident; game() writes
        // the exe anew where two cases share a folder.
        test::removeTree(c.gameAt + "\\D2R.exe");
    }
    // A plain name with a space and Korean letters passes, which shows that the refusals above are
    // not caused by the setup.
    manifest(lib, "D2R 한글");
    game(lib + "\\steamapps\\common\\D2R 한글");
    EXPECT_EQ(detectD2RInstallPathWith(windowsOnly), lib + "\\steamapps\\common\\D2R 한글");
}

// A large library file that names three libraries many times over, in other
// letter case, with other slashes: each library is looked into once, as
// when the file names each once.
TEST_F(Discovery, RepeatedLibrariesAreLookedIntoOnce) {
    // The three differ on purpose: lib1 has a manifest and a game, lib2 a manifest without a game
    // folder, and lib3 neither.
    const std::string lib1 = at("lib1"), lib2 = at("lib2"), lib3 = at("lib3");
    manifest(lib1, "Diablo II Resurrected");
    manifest(lib2, "Diablo II Resurrected");
    const std::string gameFolder = game(lib1 + "\\steamapps\\common\\Diablo II Resurrected");
    const std::string once = at("once\\steamapps\\libraryfolders.vdf");
    const std::string many = at("many\\steamapps\\libraryfolders.vdf");
    test::writeFile(once, libraryText({lib1, lib2, lib3}));
    std::vector<std::string> repeated;
    for (int i = 0; i < 20000; ++i) {
        for (const std::string& lib : {lib1, lib2, lib3}) {
            // The three rules combine with i. At i = 0 the path is unchanged, so the first mention
            // has the plain spelling that the results are compared with; at i = 7 it is in lower
            // case, with forward slashes and a backslash at the end. The list comes to 60,000
            // entries.
            std::string form = i % 2 ? lowerText(lib) : lib;
            if (i % 3 == 1) std::replace(form.begin(), form.end(), '\\', '/');
            if (i % 5 == 2) form += "\\";
            repeated.push_back(form);
        }
    }
    test::writeFile(many, libraryText(repeated));

    struct Counts {
        uint64_t stats, opens;
        std::vector<std::string> games;
    };
    const auto read = [](const std::string& file) {
        os::fault::reset();
        // The counts start at zero and are filled in afterwards, because the read has to run
        // before its calls can be counted.
        Counts c{0, 0, steamGamePathsFromLibraryFolders(file)};
        c.stats = os::fault::calls(os::Op::Stat);
        c.opens = os::fault::calls(os::Op::OpenRead);
        return c;
    };
    const Counts a = read(once), b = read(many);
    EXPECT_EQ(a.opens, 3u);  // the file and the two manifests
    EXPECT_EQ(b.opens, a.opens);
    // Stat calls are compared as well, since a repeated look at a library could cost one without
    // opening any file.
    EXPECT_EQ(b.stats, a.stats);
    EXPECT_EQ(b.games, a.games);
    // lib2 is listed although its game folder does not exist: this step goes by manifests, and the
    // check for D2R.exe comes later in the search.
    ASSERT_EQ(a.games.size(), 2u);
    EXPECT_EQ(a.games[0], gameFolder);

    // Through discovery, with the file as Steam's own and a D2R.exe nowhere.
    test::removeTree(gameFolder + "\\D2R.exe");
    const WineHost windowsOnly;
    // With no exe to be found the search cannot stop early, so the count takes in every candidate.
    // Any counts all kinds of calls, which makes equal figures a stricter test than the opens
    // alone.
    const auto discover = [&](const std::string& steam) {
        setRegistry(HKEY_CURRENT_USER, kSteamKey, L"SteamPath", REG_SZ, wide(steam));
        os::fault::reset();
        EXPECT_EQ(detectD2RInstallPathWith(windowsOnly), "");
        return os::fault::calls(os::Op::Any);
    };
    EXPECT_EQ(discover(at("many")), discover(at("once")));
}

// Of one file, only the first so many distinct libraries are looked into.
TEST_F(Discovery, LibrariesOfOneFileAreBounded) {
    std::vector<std::string> libraries;
    // The <= makes one library more than the limit, the last at index kMostSteamLibraries.
    for (size_t i = 0; i <= kMostSteamLibraries; ++i) libraries.push_back(at("lib" + std::to_string(i)));
    const std::string file = at("steam\\steamapps\\libraryfolders.vdf");
    library(file, libraries);
    os::fault::reset();
    const auto games = steamGamePathsFromLibraryFolders(file);
    // One open for the library file and one for each manifest within the limit. The surplus
    // library has a manifest too, and it stays unopened.
    EXPECT_EQ(os::fault::calls(os::Op::OpenRead), 1 + kMostSteamLibraries);
    ASSERT_EQ(games.size(), kMostSteamLibraries);
    EXPECT_EQ(games.back(), libraries[kMostSteamLibraries - 1] + "\\steamapps\\common\\Diablo II Resurrected");

    setRegistry(HKEY_CURRENT_USER, kSteamKey, L"SteamPath", REG_SZ, wide(at("steam")));
    const WineHost windowsOnly;
    // A game in the library just past the limit is not found; the one placed below, in the last
    // library within it, is. Together they fix the boundary exactly.
    game(libraries.back() + "\\steamapps\\common\\Diablo II Resurrected");
    EXPECT_EQ(detectD2RInstallPathWith(windowsOnly), "");
    const std::string last = game(libraries[kMostSteamLibraries - 1] + "\\steamapps\\common\\Diablo II Resurrected");
    EXPECT_EQ(detectD2RInstallPathWith(windowsOnly), last);
}

// Walks down the choices for the dialog's first folder by removing them in turn: the typed folder
// if it exists, the game's mods folder, the game folder, and finally empty text.
TEST_F(Discovery, BrowseStartsAtTheTypedFolderThenTheGame) {
    const std::string gameFolder = at("pf\\Battle.net\\Games\\Diablo II Resurrected");
    game(gameFolder);
    SetEnvironmentVariableW(L"ProgramFiles", wide(at("pf")).c_str());
    test::makeDirs(at("typed folder"));
    EXPECT_EQ(browseInitialFolder("  \"" + at("typed folder") + "\"  "), at("typed folder"));
    EXPECT_EQ(browseInitialFolder(""), gameFolder + "\\mods");
    // A typed folder that does not exist counts the same as no text at all.
    EXPECT_EQ(browseInitialFolder(at("does not exist")), gameFolder + "\\mods");
    test::removeTree(gameFolder + "\\mods");
    EXPECT_EQ(browseInitialFolder(""), gameFolder);
    // The game folder is still on disk, but without the variable nothing leads the search to it.
    SetEnvironmentVariableW(L"ProgramFiles", nullptr);
    EXPECT_EQ(browseInitialFolder(""), "");
}

}  // namespace
}  // namespace qm::shell
