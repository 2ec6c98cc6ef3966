// What a real PC meets and a first install under Wine hides: DLLs dropped
// beside the exe, a standard account that needs the administrator prompt.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/player_notes.h"
#include "core/game/installer_arguments.h"
#include "e2e/installer_fixture.h"
#include "support/build_path.h"

namespace qm::e2e {
namespace {

// DLLs that Windows would look for beside the exe before System32: those
// the exe could import and those system DLLs load by bare name.
constexpr const char* kPlantedNames[] = {"bcrypt",  "rstrtmgr", "uxtheme", "dwmapi",  "version",
                                         "propsys", "cryptbase", "userenv", "profapi", "sspicli"};

// A variable of this process's environment, which the installers it starts
// inherit, set while it lives and as before afterwards.
class ScopedVariable {
public:
    ScopedVariable(const wchar_t* name, const std::wstring& value) : name_(name) {
        had_ = readVariable(name, old_);
        SetEnvironmentVariableW(name, value.c_str());
    }
    ~ScopedVariable() { SetEnvironmentVariableW(name_, had_ ? old_.c_str() : nullptr); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const wchar_t* name_;
    std::wstring old_;
    bool had_ = false;
};

// Wine prefers its own copy of a system DLL wherever another one lies; for
// the planted names it is told to take the one found first, as Windows
// does, so that a load from beside the exe would happen and leave its mark.
std::wstring nativeFirstOverrides() {
    std::wstring names;
    for (const char* name : kPlantedNames) names += (names.empty() ? L"" : L",") + wideText(name);
    std::wstring old;
    (void)readVariable(L"WINEDLLOVERRIDES", old);
    return (old.empty() ? L"" : old + L";") + names + L"=n,b";
}

TEST_F(InstallerE2E, DllsPlantedBesideTheExeAreNeverLoaded) {
    const std::string planted = test::readFile(test::buildPath(QM_PLANTED_DLL));
    ASSERT_FALSE(planted.empty());
    for (const char* name : kPlantedNames) test::writeFile(installerFolder() + "\\" + name + ".dll", planted);
    ScopedVariable nativeFirst(L"WINEDLLOVERRIDES", nativeFirstOverrides());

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

// Wine reports every process as elevated; the variable makes the installer
// take itself for a standard account's. Wine refuses writes to Z:\sys\kernel.
TEST_F(InstallerE2E, AStandardAccountIsOfferedTheRestartAsAdministrator) {
    ScopedVariable standardUser(L"QM_ASSUME_STANDARD_USER", L"1");
    const std::string refused = "Z:\\sys\\kernel";
    InstallerProcess p;
    readyForFirstInstall(p);
    p.setText(kTargetField, refused);

    // No: nothing is written and the status says why.
    Box offer = press(p, kInstallButton);
    EXPECT_EQ(offer.caption, "관리자 권한 필요");
    EXPECT_EQ(offer.text, shell::restartOfferText(refused));
    InstallerProcess::answer(offer.hwnd, IDNO);
    // The target's notes follow once its model is read, before or after the answer.
    const std::string declined = shell::notRestartedText(refused);
    EXPECT_EQ(p.waitLeadIs(declined), declined);
    EXPECT_TRUE(p.isEnabled(kInstallButton));
    EXPECT_FALSE(test::exists(installerFolder() + "\\backups"));

    // Yes: a copy starts with the same target and this one closes.
    offer = press(p, kInstallButton);
    EXPECT_EQ(offer.text, shell::restartOfferText(refused));
    InstallerProcess::answer(offer.hwnd, IDYES);
    EXPECT_EQ(p.waitForExit(), 0);
    InstallerProcess second;
    ASSERT_TRUE(second.adoptWindow());
    EXPECT_EQ(second.text(kTargetField), refused);
    EXPECT_TRUE(second.isChecked(kFirstInstallBox));
    EXPECT_EQ(second.waitLeadIs("백업 0개 확인"), "백업 0개 확인");
    EXPECT_EQ(findBox(second.pid()), nullptr);  // neither "already running" nor a missing target
    second.postClose();
    EXPECT_EQ(second.waitForExit(), 0);
    EXPECT_FALSE(test::exists(installerFolder() + "\\backups"));
}

// The copy running as administrator was handed a target it cannot see, as a
// mapped drive of the player's own account: it says why.
TEST_F(InstallerE2E, ATargetTheAdministratorCannotSeeIsExplained) {
    const std::string missing = dir / "연결된 드라이브\\mods\\Talvrin";
    InstallerProcess p;
    ASSERT_TRUE(p.start(exe(), "--target " + quoteArgument(missing)));
    Box box = waitBox(p);
    EXPECT_EQ(box.text, shell::targetMissingAsAdministratorText(missing));
    EXPECT_TRUE(startsWith(box.text, "관리자 권한으로 실행된 설치기에서 대상 폴더를 찾을 수 없습니다:\n")) << box.text;
    InstallerProcess::answer(box.hwnd, IDOK);
    ASSERT_TRUE(p.waitForWindow());
    EXPECT_EQ(p.text(kTargetField), missing);
    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

}  // namespace
}  // namespace qm::e2e
