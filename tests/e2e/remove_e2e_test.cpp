// Remove from the window, as a player would: this mod taken out of a first
// install and out of a mod folder it shares with another mod, the refusals,
// No, and the BeforeRemove backup bringing the installed state back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "app/player_notes.h"
#include "core/json/json.h"
#include "core/payload/catalogue.h"
#include "e2e/installer_driver.h"
#include "e2e/installer_fixture.h"
#include "support/install_fixture.h"
#include "support/outcome_checks.h"
#include "support/temp_dir.h"

namespace qm::e2e {
namespace {

using shell::kRemoveButton;

// Every folder below root, by its path relative to root.
std::set<std::string> foldersBelow(const std::string& root) {
    std::set<std::string> out;
    std::error_code ec;
    const fs::path base = fs::u8path(root);
    for (auto it = fs::recursive_directory_iterator(base, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_directory(ec)) continue;
        const std::u8string rel = fs::relative(it->path(), base, ec).generic_u8string();
        out.insert(std::string(reinterpret_cast<const char*>(rel.data()), rel.size()));
    }
    return out;
}

class RemoveE2E : public InstallerE2E {
protected:
    // Presses Remove and returns its confirmation, already read.
    Box confirmRemove(const InstallerProcess& p) const {
        Box confirm = press(p, kRemoveButton);
        EXPECT_EQ(confirm.caption, "제거 확인");
        EXPECT_TRUE(startsWith(confirm.text, "제거 대상:\n")) << confirm.text;
        return confirm;
    }
    void expectNothingInstalled(const InstallerProcess& p) const {
        Box none = press(p, kRemoveButton);
        EXPECT_EQ(none.text, "이 폴더에는 이 모드가 설치되어 있지 않습니다.");
        EXPECT_EQ(none.caption, "제거");
        InstallerProcess::answer(none.hwnd, IDOK);
    }
};

TEST_F(RemoveE2E, AFirstInstallRemovedGivesTheModsFolderBackAndItsBackupTheInstall) {
    test::writeFile(mods() + "\\OtherMod\\OtherMod.mpq\\modinfo.json", R"({"name":"OtherMod"})");
    const test::Files empty = test::InstallFixture::files(mods());
    const std::set<std::string> emptyFolders = foldersBelow(mods());
    InstallerProcess p;
    readyForFirstInstall(p);
    // With the first-install box ticked there is no mod folder to remove: the
    // button is off and the status says why; a press that still comes is refused.
    const std::string why = "[모드폴더 없음]이 체크되어 있어 [제거]를 쓸 수 없습니다.";
    EXPECT_TRUE(contains(p.waitStatus([&](const std::string& t) { return contains(t, why); }, 20000), why));
    EXPECT_FALSE(p.isEnabled(kRemoveButton));
    Box refused = press(p, kRemoveButton);
    EXPECT_EQ(refused.caption, "제거");
    EXPECT_TRUE(startsWith(refused.text, "[모드폴더 없음]이 체크되어 있으면 제거할 수 없습니다.")) << refused.text;
    InstallerProcess::answer(refused.hwnd, IDOK);
    EXPECT_EQ(test::InstallFixture::files(mods()), empty);

    Box installed = install(p, true);
    InstallerProcess::answer(installed.hwnd, IDOK);
    const test::Files withMod = test::InstallFixture::files(mods());
    ASSERT_EQ(withMod.size(), empty.size() + 51);
    EXPECT_EQ(p.text(kTargetField), mods() + "\\Talvrin");

    // No changes nothing.
    Box confirm = confirmRemove(p);
    EXPECT_TRUE(contains(confirm.text, "\n지울 파일: 51개\n")) << confirm.text;
    InstallerProcess::answer(confirm.hwnd, IDNO);
    EXPECT_EQ(p.waitLeadIs("제거가 취소되었습니다."), "제거가 취소되었습니다.");
    EXPECT_EQ(test::InstallFixture::files(mods()), withMod);

    confirm = confirmRemove(p);
    InstallerProcess::answer(confirm.hwnd, IDYES);
    Box done = waitBox(p);
    EXPECT_EQ(done.caption, "제거 완료");
    EXPECT_TRUE(startsWith(done.text, "제거 완료\n백업: " + installerFolder() + "\\backups\\")) << done.text;
    EXPECT_TRUE(contains(done.text, shell::modFolderRemovedNote("Talvrin", shell::ModFolderOptionNote::None))) << done.text;
    // No launcher names the mod: nothing to take out.
    EXPECT_FALSE(contains(done.text, "-mod")) << done.text;
    InstallerProcess::answer(done.hwnd, IDOK);
    EXPECT_EQ(test::InstallFixture::files(mods()), empty);
    EXPECT_EQ(foldersBelow(mods()), emptyFolders);
    EXPECT_TRUE(p.screenshot("after_remove"));

    // The BeforeRemove backup, restored with the removed mod folder still named
    // in the field, makes the folders again.
    EXPECT_EQ(p.waitLeadIs("백업 2개 확인"), "백업 2개 확인");
    ASSERT_NE(p.comboItem(kBackupList, 0).find(" | BeforeRemove | "), std::string::npos);
    p.chooseComboItem(kBackupList, 0);
    p.setText(kTargetField, mods() + "\\Talvrin");
    Box ask = press(p, kRestoreButton);
    InstallerProcess::answer(ask.hwnd, IDYES);
    Box restored = waitBox(p);
    EXPECT_TRUE(startsWith(restored.text, "복구 완료\n")) << restored.text;
    InstallerProcess::answer(restored.hwnd, IDOK);
    EXPECT_EQ(test::InstallFixture::files(mods()), withMod);

    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

// An install writes every overlay, the unticked shrine's too: a remove
// takes them all, and the mod folder with them.
TEST_F(RemoveE2E, AFirstInstallWithAShrineOffIsRemovedWhole) {
    test::writeFile(mods() + "\\OtherMod\\OtherMod.mpq\\modinfo.json", R"({"name":"OtherMod"})");
    const test::Files empty = test::InstallFixture::files(mods());
    const std::set<std::string> emptyFolders = foldersBelow(mods());
    InstallerProcess p;
    readyForFirstInstall(p);
    p.setChecked(shell::captionBox(0), false);
    Box installed = install(p, true);
    InstallerProcess::answer(installed.hwnd, IDOK);
    ASSERT_EQ(test::InstallFixture::files(mods()).size(), empty.size() + 51);

    Box confirm = confirmRemove(p);
    EXPECT_TRUE(contains(confirm.text, "\n이 모드의 항목만 빼고 다시 쓸 오버레이: 0개\n지울 파일: 51개\n")) << confirm.text;
    InstallerProcess::answer(confirm.hwnd, IDYES);
    Box done = waitBox(p);
    EXPECT_EQ(done.caption, "제거 완료");
    EXPECT_TRUE(contains(done.text, "모드 폴더(mods\\Talvrin)가 비어 있어 함께 지웠습니다.")) << done.text;
    InstallerProcess::answer(done.hwnd, IDOK);
    EXPECT_EQ(test::InstallFixture::files(mods()), empty);
    EXPECT_EQ(foldersBelow(mods()), emptyFolders);

    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

// What a remove kept because the player changed it is not this mod: a
// second remove is refused, naming it, and makes no backup.
TEST_F(RemoveE2E, ATargetHoldingOnlyFilesSomeoneChangedHoldsNothingToRemove) {
    InstallerProcess p;
    readyForFirstInstall(p);
    Box installed = install(p, true);
    InstallerProcess::answer(installed.hwnd, IDOK);
    const std::string marker = markerTextureRel(markerNames[0]);
    std::string markerPath = firstRoot() + "\\" + marker;
    std::replace(markerPath.begin(), markerPath.end(), '/', '\\');
    test::writeFile(markerPath, "changed by the player");

    Box confirm = confirmRemove(p);
    InstallerProcess::answer(confirm.hwnd, IDYES);
    Box done = waitBox(p);
    EXPECT_EQ(done.caption, "제거 완료");
    EXPECT_TRUE(contains(done.text, shell::keptFilesNote({marker}))) << done.text;
    InstallerProcess::answer(done.hwnd, IDOK);
    EXPECT_EQ(p.waitLeadIs("백업 2개 확인"), "백업 2개 확인");
    const test::Files left = test::InstallFixture::files(dir.path());
    EXPECT_EQ(test::readFile(markerPath), "changed by the player");

    p.setText(kTargetField, mods() + "\\Talvrin");
    Box none = press(p, kRemoveButton);
    EXPECT_EQ(none.caption, "제거");
    EXPECT_EQ(none.text, "이 폴더에는 이 모드가 설치되어 있지 않습니다." + shell::onlyChangedFilesNote({marker}));
    EXPECT_TRUE(contains(none.text, marker)) << none.text;
    InstallerProcess::answer(none.hwnd, IDOK);
    EXPECT_EQ(test::InstallFixture::files(dir.path()), left);

    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

// Unzipped into the mod's own .mpq folder, the installer's payload is the
// data root the mod folder names: a remove refuses as an install does.
TEST_F(RemoveE2E, TheInstallersOwnPayloadIsNeverRemoved) {
    const std::string inside = mods() + "\\Talvrin\\Talvrin.mpq";
    std::error_code ec;
    fs::create_directories(fs::u8path(inside), ec);
    fs::copy_file(fs::u8path(installerExe()), fs::u8path(inside + "\\QuillmereInstaller.exe"), ec);
    fs::copy(fs::u8path(samplePayload() + "\\data"), fs::u8path(inside + "\\data"), fs::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << ec.message();
    const test::Files before = test::InstallFixture::files(mods());

    InstallerProcess p;
    ASSERT_TRUE(p.start(inside + "\\QuillmereInstaller.exe"));
    ASSERT_TRUE(p.waitForWindow());
    EXPECT_EQ(p.waitLeadIs("백업 0개 확인"), "백업 0개 확인");
    inspectOk(p);
    p.setText(kTargetField, mods() + "\\Talvrin");
    for (const int button : {kInstallButton, kRemoveButton}) {
        Box refused = press(p, button);
        EXPECT_TRUE(contains(refused.text, "source and target must be different")) << refused.text;
        InstallerProcess::answer(refused.hwnd, IDOK);
    }
    EXPECT_EQ(test::InstallFixture::files(mods()), before);

    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

TEST_F(RemoveE2E, AnotherModsEntriesAndFilesStayAndATargetWithoutThisModIsRefused) {
    const std::string mixed = mods() + "\\Mixed";
    const std::string root = mixed + "\\Mixed.mpq\\data";
    const std::string overlay = root + "\\" + std::string(shrines[0].Overlay);
    const std::string theirs =
        R"({"entities": [{"type": "Entity", "name": "othermod_lamp", "id": 77}], "dependencies": {"particles": []}})";
    test::writeFile(overlay, theirs);
    test::writeFile(root + "\\hd\\other\\lamp.particles", "their lamp");
    test::writeFile(mixed + "\\Mixed.mpq\\modinfo.json", R"({"name":"Mixed","savepath":"Mixed/"})");
    const test::Files before = test::InstallFixture::files(mixed);

    InstallerProcess p;
    launch(p);
    inspectOk(p);
    p.setText(kTargetField, mixed);
    expectNothingInstalled(p);
    EXPECT_EQ(test::InstallFixture::files(mixed), before);

    Box installed = install(p, true);
    InstallerProcess::answer(installed.hwnd, IDOK);
    Box confirm = confirmRemove(p);
    EXPECT_TRUE(contains(confirm.text, "\n이 모드의 항목만 빼고 다시 쓸 오버레이: 1개\n")) << confirm.text;
    InstallerProcess::answer(confirm.hwnd, IDYES);
    Box done = waitBox(p);
    EXPECT_EQ(done.caption, "제거 완료");
    EXPECT_FALSE(contains(done.text, "-mod")) << done.text;
    InstallerProcess::answer(done.hwnd, IDOK);

    test::Files after = test::InstallFixture::files(mixed);
    // Their overlay is written again by the canonical writer: the same JSON value.
    const std::string overlayKey = "Mixed.mpq/data/" + std::string(shrines[0].Overlay);
    ASSERT_TRUE(after.contains(overlayKey));
    EXPECT_EQ(parseJSONBytes(after.at(overlayKey)).value(), parseJSONBytes(theirs).value());
    after[overlayKey] = theirs;
    EXPECT_EQ(after, before);
    expectNothingInstalled(p);

    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

}  // namespace
}  // namespace qm::e2e
