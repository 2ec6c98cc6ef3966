#pragma once
// A copy of the installer beside its payload and a game's mods folder, in a
// temporary folder with Korean letters in its path, and the steps every
// window test takes: start, inspect, install and answer the boxes.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "core/payload/catalogue.h"
#include "app/player_notes.h"
#include "e2e/installer_driver.h"
#include "main_windows/window/shell_constants.h"
#include "support/install_fixture.h"
#include "support/temp_dir.h"

namespace qm::e2e {

namespace fs = std::filesystem;

using shell::kBackupList;
using shell::kBrowseButton;
using shell::kFirstInstallBox;
using shell::kFirstShrineBox;
using shell::kInspectButton;
using shell::kInstallButton;
using shell::kRefreshButton;
using shell::kRestoreButton;
using shell::kStatusLabel;
using shell::kTargetField;

inline bool startsWith(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }
inline bool contains(const std::string& s, std::string_view part) { return s.find(part) != std::string::npos; }
// The target's line under the status when no Battle.net settings file is there.
inline constexpr std::string_view kNoBattleNetSettingsLine =
    "Battle.net 설정 파일을 찾지 못해 [실행 옵션 넣기]를 쓸 수 없습니다. -mod Talvrin 옵션은 Battle.net에서 직접 넣으세요.";
// The status's own line, without the notes about the named target kept under it.
inline std::string firstLine(const std::string& s) { return s.substr(0, s.find('\n')); }

class InstallerE2E : public ::testing::Test {
protected:
    void SetUp() override {
        std::error_code ec;
        fs::create_directories(fs::u8path(installerFolder()), ec);
        fs::copy_file(fs::u8path(installerExe()), fs::u8path(installerFolder() + "\\QuillmereInstaller.exe"), ec);
        ASSERT_FALSE(ec) << ec.message();
        fs::copy(fs::u8path(samplePayload() + "\\data"), fs::u8path(installerFolder() + "\\data"), fs::copy_options::recursive, ec);
        ASSERT_FALSE(ec) << ec.message();
        test::makeDirs(mods());
        // A game folder as players have it: the game loads its mods folder's mods.
        test::writeFile(dir / "Diablo II Resurrected\\D2R.exe", "stand-in");
    }

    std::string installerFolder() const { return dir / "게임 설치기"; }
    std::string exe() const { return installerFolder() + "\\QuillmereInstaller.exe"; }
    std::string mods() const { return dir / "Diablo II Resurrected\\mods"; }
    std::string firstRoot() const { return mods() + "\\Talvrin\\Talvrin.mpq\\data"; }

    void launch(InstallerProcess& p) const {
        ASSERT_TRUE(p.start(exe()));
        ASSERT_TRUE(p.waitForWindow());
        EXPECT_EQ(p.waitLeadIs("백업 0개 확인"), "백업 0개 확인");
    }

    // The status as it settles: the lead the window wrote, then exactly these
    // notes about the target under it. The notes come whenever the target's
    // read ends, before or after the lead; the whole is compared only with
    // the state it settles in, once the lead is there.
    // The default button of a box: the one Enter presses.
    static bool defaultIsNo(HWND box) {
        HWND no = GetDlgItem(box, IDNO);
        return no != nullptr && (GetWindowLongW(no, GWL_STYLE) & BS_DEFPUSHBUTTON) == BS_DEFPUSHBUTTON;
    }
    static void expectSettledStatus(const InstallerProcess& p, const std::string& lead, const std::string& notes) {
        EXPECT_EQ(p.waitLeadIs(lead), lead);
        const std::string whole = notes.empty() ? lead : lead + "\n" + notes;
        EXPECT_EQ(p.waitStatus([&](const std::string& t) { return t == whole; }), whole);
    }

    // The result an operation's box told, as it stays under the status's
    // lead: the box's text without the first install's start hint.
    template <class B>
    static std::string resultOf(const B& done) {
        const std::string hint = shell::firstInstallStartHint();
        const size_t at = done.text.find(hint);
        return at == std::string::npos ? done.text : done.text.substr(0, at);
    }

    // Presses a button and returns the message box it leads to, already read.
    struct Box {
        HWND hwnd;
        std::string text, caption;
    };
    Box press(const InstallerProcess& p, int id) const {
        p.click(id);
        return waitBox(p);
    }
    Box waitBox(const InstallerProcess& p) const {
        HWND box = p.waitForBox();
        EXPECT_NE(box, nullptr);
        if (box == nullptr) return {nullptr, "", ""};
        return {box, InstallerProcess::boxText(box), InstallerProcess::boxCaption(box)};
    }

    void inspectOk(const InstallerProcess& p) const {
        Box box = press(p, kInspectButton);
        EXPECT_EQ(box.text, "설치 원본 검사가 완료되었습니다.");
        EXPECT_EQ(box.caption, "검사");
        InstallerProcess::answer(box.hwnd, IDOK);
        EXPECT_EQ(p.statusLead(), "검사 성공: 계약 source 50개 확인");
        EXPECT_TRUE(p.isEnabled(kInstallButton));
    }

    // Install with the window's current settings, answering the confirmation.
    Box install(const InstallerProcess& p, bool yes, std::string* confirmation = nullptr) const {
        Box confirm = press(p, kInstallButton);
        EXPECT_EQ(confirm.caption, "설치 확인");
        if (confirmation != nullptr) *confirmation = confirm.text;
        InstallerProcess::answer(confirm.hwnd, yes ? IDYES : IDNO);
        if (!yes) return {nullptr, "", ""};
        return waitBox(p);
    }

    // Started, inspected, and set for a first install into the mods folder.
    void readyForFirstInstall(InstallerProcess& p) const {
        launch(p);
        inspectOk(p);
        p.setChecked(kFirstInstallBox, true);
        p.setText(kTargetField, mods());
    }

    // Presses an operation's button and says yes, then tries to close the
    // window while it writes: the refusal, which names what runs, is checked
    // and answered, and the box that ends the operation comes back.
    Box closeRefusedUntilDone(const InstallerProcess& p, int button,
                              std::string_view refusal = "설치 또는 복구가 진행 중입니다. 끝난 뒤에 창을 닫아 주세요.") const {
        Box confirm = press(p, button);
        InstallerProcess::answer(confirm.hwnd, IDYES);
        p.postClose();
        Box refused = waitBox(p);
        EXPECT_EQ(refused.text, refusal);
        InstallerProcess::answer(refused.hwnd, IDOK);
        Box done = waitBox(p);
        InstallerProcess::answer(done.hwnd, IDOK);
        EXPECT_TRUE(p.running());
        return done;
    }

    // Large assets make an install or a restore take long enough to be interrupted.
    std::string makeAssetsLarge() const {
        const std::string big(4 * 1024 * 1024, 'q');
        for (std::string_view m : markerNames) test::writeFile(installerFolder() + "\\data\\" + markerTextureRel(m), big);
        return big;
    }

    size_t installedFiles(const std::string& root) const { return test::InstallFixture::files(root).size(); }

    test::TempDir dir;
};

}  // namespace qm::e2e
