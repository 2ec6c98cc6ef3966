// Discovery reads the registry of the test's own Wine prefix, Steam files in
// temporary folders and this process's environment.
#include <gtest/gtest.h>

#include "main_windows/game_discovery.h"
#include "platform/fault_injection.h"
#include "platform/wide.h"
#include "support/temp_dir.h"

namespace qm::shell {
namespace {

// Checks the search for the Diablo II Resurrected folder by planting the evidence it goes by:
// registry values, environment variables, Steam library files and manifests. The fixture writes
// these, and each test calls one discovery function and compares the path it returns. Registry and
// environment are shared beyond a single test, so the fixture wipes them on both sides of each
// one. Counters in os::fault show how many files a search opened.
const wchar_t kUninstallKey[] = L"SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Diablo II Resurrected";
const wchar_t kSteamKey[] = L"Software\\Valve\\Steam";

std::wstring wide(std::string_view s) { return os::widen(s); }

// Creates the key if it is missing, so a test can plant a value right after clear(). The size
// passed counts the terminating null: a text of 3 characters is stored as 4 wide characters.
void setRegistry(HKEY root, const wchar_t* subkey, const wchar_t* name, DWORD type, const std::wstring& value) {
    HKEY key = nullptr;
    // A fatal assertion leaves this helper alone; the calling test is marked failed but goes on.
    ASSERT_EQ(RegCreateKeyExW(root, subkey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
    RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

// GoogleTest builds a new fixture object per test, so dir is a fresh folder each time. Clearing in
// SetUp guards against values an aborted run left in the registry, and clearing in TearDown keeps
// them from the tests that follow.
class Discovery : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    // Results are ignored, since there is often nothing to delete. The uninstall key goes with all
    // its values, while the Steam key loses SteamPath alone. A nullptr value removes an
    // environment variable rather than setting it empty.
    static void clear() {
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, kUninstallKey);
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kSteamKey, L"SteamPath");
        SetEnvironmentVariableW(L"ProgramFiles", nullptr);
        SetEnvironmentVariableW(L"ProgramFiles(x86)", nullptr);
        os::fault::reset();
    }
    std::string at(std::string_view rel) const { return dir / rel; }
    // A game folder with D2R.exe (or a folder of that name).
    void game(const std::string& folder, bool exeIsFolder = false) const {
        test::makeDirs(folder + "\\mods");
        if (exeIsFolder) {
            test::makeDirs(folder + "\\D2R.exe");
        } else {
            test::writeFile(folder + "\\D2R.exe", "MZ");
        }
    }
    // A Steam library file listing libraries whose manifests name the game's folder.
    void library(const std::string& file, const std::vector<std::string>& libraries) const {
        std::string text = "\"libraryfolders\"\n{\n";
        int i = 0;
        for (const std::string& lib : libraries) {
            std::string doubled;
            for (char c : lib) {
                doubled.push_back(c);
                if (c == '\\') doubled.push_back('\\');
            }
            text += "\t\"" + std::to_string(i++) + "\"\n\t{\n\t\t\"path\"\t\t\"" + doubled + "\"\n\t}\n";
            // Every listed library gets a manifest here, so a test that wants a library without
            // one has to delete it afterwards.
            test::writeFile(lib + "\\steamapps\\appmanifest_2536520.acf",
                            "\"AppState\"\n{\n\t\"appid\"\t\"2536520\"\n\t\"installdir\"\t\"Diablo II Resurrected\"\n}\n");
        }
        test::writeFile(file, text + "}\n");
    }
    test::TempDir dir;
};

// Spaces, tabs and quotes come off the outside, slashes become backslashes, and repeated or
// trailing separators go. Spaces inside the quotes belong to the path, so trimming does not resume
// once the quotes are off.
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

TEST_F(Discovery, RegistryStringsAreBareExpandedPaths) {
    setRegistry(HKEY_LOCAL_MACHINE, kUninstallKey, L"Quoted", REG_SZ, L"  \"C:\\Games\\Diablo II Resurrected\\\"  ");
    setRegistry(HKEY_LOCAL_MACHINE, kUninstallKey, L"Expand", REG_EXPAND_SZ, L"%QM_TEST_ROOT%\\Game");
    SetEnvironmentVariableW(L"QM_TEST_ROOT", L"D:\\Library");
    DWORD number = 7;
    HKEY key = nullptr;
    // RegOpenKeyExW does not create a key, so this relies on the setRegistry calls above having
    // made it.
    RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_WRITE, &key);
    RegSetValueExW(key, L"Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    RegCloseKey(key);
    EXPECT_EQ(readRegistryString(HKEY_LOCAL_MACHINE, kUninstallKey, L"Quoted"), "C:\\Games\\Diablo II Resurrected");
    EXPECT_EQ(readRegistryString(HKEY_LOCAL_MACHINE, kUninstallKey, L"Expand"), "D:\\Library\\Game");
    // A value that is no string, a missing value and a missing key all read as empty text; a
    // caller cannot tell them apart.
    EXPECT_EQ(readRegistryString(HKEY_LOCAL_MACHINE, kUninstallKey, L"Number"), "");
    EXPECT_EQ(readRegistryString(HKEY_LOCAL_MACHINE, kUninstallKey, L"Missing"), "");
    EXPECT_EQ(readRegistryString(HKEY_LOCAL_MACHINE, L"SOFTWARE\\No\\Such\\Key", L"x"), "");
    SetEnvironmentVariableW(L"QM_TEST_ROOT", nullptr);
}

TEST_F(Discovery, SteamLibrariesInFileOrderWithDoubledBackslashes) {
    game(at("lib1\\steamapps\\common\\Diablo II Resurrected"));
    test::makeDirs(at("nomanifest"));
    library(at("steam\\steamapps\\libraryfolders.vdf"), {at("lib1"), at("lib2")});
    // lib2 stays listed but loses its manifest, so it gives no game and lib1 is the single result.
    test::removeTree(at("lib2\\steamapps\\appmanifest_2536520.acf"));
    const auto games = steamGamePathsFromLibraryFolders(at("steam\\steamapps\\libraryfolders.vdf"));
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(games[0], at("lib1\\steamapps\\common\\Diablo II Resurrected"));
    EXPECT_TRUE(steamGamePathsFromLibraryFolders(at("missing.vdf")).empty());
}

TEST_F(Discovery, OrderOfPreference) {
    const std::string uninstall = at("uninstall\\D2R");
    const std::string lib1 = at("lib1\\steamapps\\common\\Diablo II Resurrected");
    const std::string lib2 = at("lib2\\steamapps\\common\\Diablo II Resurrected");
    const std::string battle = at("pf\\Battle.net\\Games\\Diablo II Resurrected");
    const std::string steamDefault = at("pf86\\Steam\\steamapps\\common\\Diablo II Resurrected");
    for (const std::string& g : {uninstall, lib1, lib2, battle, steamDefault}) game(g);
    library(at("pf86\\Steam\\steamapps\\libraryfolders.vdf"), {at("lib1"), at("lib2")});
    setRegistry(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation", REG_SZ, L"\"" + wide(uninstall) + L"\" ");
    SetEnvironmentVariableW(L"ProgramFiles", wide(at("pf")).c_str());
    SetEnvironmentVariableW(L"ProgramFiles(x86)", wide(at("pf86")).c_str());

    EXPECT_EQ(detectD2RInstallPath(), uninstall);
    // Removing the exe is enough to disqualify the folder, though its mods subfolder is still
    // there.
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
    // Counting starts here, so that the file work of the setup stays out of the figure.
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
    // Equal counts show that both spellings were taken for one file; otherwise it would have been
    // opened a second time.
    EXPECT_EQ(os::fault::calls(os::Op::OpenRead), once);
    EXPECT_EQ(once, 2u);  // the library file and its one manifest
}

TEST_F(Discovery, HugeOrGarbageSteamFilesAreHarmless) {
    const std::string mib(1 << 20, 'x');
    std::string garbage(6 << 20, '\0');
    // A fixed seed gives the same bytes on every run, so a failure can be repeated. The unsigned
    // arithmetic wraps by definition.
    uint32_t x = 7;
    for (char& c : garbage) {
        x = x * 1103515245 + 12345;
        c = static_cast<char>(x >> 24);
    }
    std::string huge;
    while (huge.size() < (5u << 20)) huge += "\t\"path\"\t\"" + std::string(1000, 'y') + "\"\n";
    for (const std::string& content : {std::string("\"path\" \"") + mib + "\"", garbage, huge}) {
        test::writeFile(at("steam\\steamapps\\libraryfolders.vdf"), content);
        test::writeFile(at("lib\\steamapps\\appmanifest_2536520.acf"), content);
        const auto games = steamGamePathsFromLibraryFolders(at("steam\\steamapps\\libraryfolders.vdf"));
        // No library they name holds the game.
        EXPECT_EQ(games.size(), 0u);
    }
    // A manifest whose installdir is a mebibyte long gives that one folder.
    library(at("steam2\\steamapps\\libraryfolders.vdf"), {at("lib2")});
    test::writeFile(at("lib2\\steamapps\\appmanifest_2536520.acf"), "\"installdir\" \"" + mib + "\"");
    const auto games = steamGamePathsFromLibraryFolders(at("steam2\\steamapps\\libraryfolders.vdf"));
    ASSERT_EQ(games.size(), 1u);
    // The name comes through uncut: the length of the common folder's path plus 1,048,576
    // characters.
    EXPECT_EQ(games[0].size(), at("lib2\\steamapps\\common\\").size() + mib.size());
}

// A typed folder wins if it exists once cleaned. Otherwise the dialog starts in the game's mods
// folder, then in the game folder itself, and with no game found the answer is empty.
TEST_F(Discovery, BrowseStartsAtTheTypedFolderThenTheGame) {
    const std::string gameFolder = at("pf\\Battle.net\\Games\\Diablo II Resurrected");
    game(gameFolder);
    SetEnvironmentVariableW(L"ProgramFiles", wide(at("pf")).c_str());
    test::makeDirs(at("typed folder"));
    EXPECT_EQ(browseInitialFolder("  \"" + at("typed folder") + "\"  "), at("typed folder"));
    EXPECT_EQ(browseInitialFolder(""), gameFolder + "\\mods");
    EXPECT_EQ(browseInitialFolder(at("does not exist")), gameFolder + "\\mods");
    test::removeTree(gameFolder + "\\mods");
    EXPECT_EQ(browseInitialFolder(""), gameFolder);
    SetEnvironmentVariableW(L"ProgramFiles", nullptr);
    EXPECT_EQ(browseInitialFolder(""), "");
}

}  // namespace
}  // namespace qm::shell
