// What a real PC meets and a first install under Wine hides: DLLs dropped
// beside the exe.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/installer_fixture.h"
#include "support/build_path.h"

namespace qm::e2e {
namespace {

// DLLs that Windows would look for beside the exe before System32: those
// the exe could import and those system DLLs load by bare name.
constexpr const char* kPlantedNames[] = {"bcrypt",  "rstrtmgr", "uxtheme", "dwmapi",  "version",
                                         "propsys", "cryptbase", "userenv", "profapi", "sspicli"};

// Wine prefers its own copy of a system DLL wherever another one lies; for
// the planted names it is told to take the one found first, as Windows
// does, so that a load from beside the exe would happen and leave its mark.
class NativeFirst {
public:
    NativeFirst() {
        std::wstring value(32768, L'\0');
        const DWORD n = GetEnvironmentVariableW(L"WINEDLLOVERRIDES", value.data(), static_cast<DWORD>(value.size()));
        had_ = n > 0 && n < value.size();
        value.resize(had_ ? n : 0);
        old_ = value;
        std::wstring names;
        for (const char* name : kPlantedNames) names += (names.empty() ? L"" : L",") + wideText(name);
        const std::wstring now = (old_.empty() ? L"" : old_ + L";") + names + L"=n,b";
        SetEnvironmentVariableW(L"WINEDLLOVERRIDES", now.c_str());
    }
    ~NativeFirst() { SetEnvironmentVariableW(L"WINEDLLOVERRIDES", had_ ? old_.c_str() : nullptr); }
    NativeFirst(const NativeFirst&) = delete;
    NativeFirst& operator=(const NativeFirst&) = delete;

private:
    std::wstring old_;
    bool had_ = false;
};

TEST_F(InstallerE2E, DllsPlantedBesideTheExeAreNeverLoaded) {
    const std::string planted = test::readFile(test::buildPath(QM_PLANTED_DLL));
    ASSERT_FALSE(planted.empty());
    for (const char* name : kPlantedNames) test::writeFile(installerFolder() + "\\" + name + ".dll", planted);
    NativeFirst nativeFirst;

    InstallerProcess p;
    readyForFirstInstall(p);
    Box done = install(p, true);
    EXPECT_TRUE(startsWith(done.text, "설치 완료\n백업: ")) << done.text;
    InstallerProcess::answer(done.hwnd, IDOK);
    EXPECT_EQ(installedFiles(firstRoot()), 50u);
    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);

    for (const char* name : kPlantedNames) {
        EXPECT_FALSE(test::exists(installerFolder() + "\\" + name + ".dll.loaded")) << name << ".dll was loaded";
    }
    // A load does leave the mark: the driver loads a copy of a name no system DLL has.
    const std::string probe = installerFolder() + "\\planted_probe.dll";
    test::writeFile(probe, planted);
    HMODULE own = LoadLibraryW(wideText(probe).c_str());
    ASSERT_NE(own, nullptr);
    FreeLibrary(own);
    EXPECT_TRUE(test::exists(probe + ".loaded"));
}

}  // namespace
}  // namespace qm::e2e
