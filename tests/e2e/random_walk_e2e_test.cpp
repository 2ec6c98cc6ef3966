// A player who presses anything: random buttons with random field texts
// (the game's mods folder, the mod folder, its .mpq and data folders,
// Documents, the game folder, a mistyped path, nothing), random states of
// the first-install box and random answers, under a fixed seed. After every
// box nothing outside the folders the window may change has changed; after
// every finished install the target is one the game loads, or the window
// said it is not; once the window is free again, its buttons are what the
// decisions make of the target as the disk holds it; the window never stops
// answering.
//
// QM_WALK_STEPS sets the number of steps (the test command's default is
// small), QM_WALK_SEED the seed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "app/control_decisions.h"
#include "app/control_labels.h"
#include "app/player_notes.h"
#include "main_windows/system/elevation.h"
#include "main_windows/system/game_discovery.h"
#include "main_windows/system/wine_discovery.h"
#include "platform/wide.h"
#include "e2e/installer_driver.h"
#include "e2e/installer_fixture.h"
#include "support/environment_count.h"
#include "support/install_fixture.h"
#include "support/outcome_checks.h"
#include "support/temp_dir.h"

namespace qm::e2e {
namespace {

using shell::kLaunchOptionButton;
using shell::kPlayButton;
using shell::kRemoveButton;

using test::fromEnvironment;

class RandomWalkE2E : public InstallerE2E {
protected:
    std::string game() const { return dir / "Diablo II Resurrected"; }
    std::string documents() const { return dir / "Documents"; }

    // The buttons the decisions give for what the field and the box name,
    // read from the disk the window reads, by this process under the same
    // prefix; inspected when the payload's inspection was reported done.
    std::string buttonsAgainstTheDecisions(const InstallerProcess& p, bool inspected) const {
        const shell::SessionSystem system{.installerFolder = installerFolder(),
                                          .appData = os::environmentVariable(L"APPDATA"),
                                          .steamRoots = [] { return shell::steamRoots(shell::currentWineHost()); }};
        const shell::SessionState s{
            .sourceReady = inspected,
            .backupChosen = p.comboSelection(kBackupList) >= 0,
            .target = shell::readTargetModel(p.text(kTargetField), p.isChecked(kFirstInstallBox), nullptr, system),
            .aboveThePlayer = shell::runningAboveThePlayer(),
            .underWine = shell::currentWineHost().underWine};
        const shell::ControlDecisions d = shell::decideControls(s);
        std::string wrong;
        const auto check = [&](const char* name, int id, bool want) {
            if (p.isEnabled(id) != want) wrong += std::string(" ") + name + (want ? " off" : " on");
        };
        check("Install", kInstallButton, d.install);
        check("Remove", kRemoveButton, d.remove);
        check("Play", kPlayButton, d.play);
        check("the launch option", kLaunchOptionButton, d.launchOption);
        check("Restore", kRestoreButton, d.restore);
        check("the tidying", shell::kTidyButton, d.tidyBackups);
        return wrong;
    }

    // Every file the window must never change: all of the test folder but
    // the game's mods folder, Documents and the game folder's own Talvrin
    // (where a first install the player confirmed lays out), the backups
    // and the failure logs. Names everywhere, and the bytes of the payload
    // and the player's own files.
    test::Files untouchable() const {
        test::Files out;
        std::error_code ec;
        const fs::path base = fs::u8path(dir.path());
        for (auto it = fs::recursive_directory_iterator(base, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            if (it->is_directory(ec)) continue;
            const std::u8string name = fs::relative(it->path(), base, ec).generic_u8string();
            const std::string rel(reinterpret_cast<const char*>(name.data()), name.size());
            const bool changeable = startsWith(rel, "Diablo II Resurrected/mods/") || startsWith(rel, "Documents/Talvrin/") ||
                                    startsWith(rel, "Diablo II Resurrected/Talvrin/") ||
                                    startsWith(rel, "게임 설치기/backups/") || contains(rel, "_FAILED") ||
                                    contains(rel, "OPERATION_");
            if (changeable) continue;
            const bool read = startsWith(rel, "게임 설치기/data/") || rel == "Documents/letter.txt" ||
                              rel == "Diablo II Resurrected/D2R.exe";
            out[rel] = read ? test::readFile(it->path().string()) : std::string();
        }
        return out;
    }
};

TEST_F(RandomWalkE2E, APlayerPressingAnythingLosesNothingAndIsToldWhatTheGameWillNotLoad) {
    const long steps = fromEnvironment("QM_WALK_STEPS", 60);
    const long seed = fromEnvironment("QM_WALK_SEED", 20261219);
    test::writeFile(game() + "\\D2R.exe", "stand-in");
    test::writeFile(documents() + "\\letter.txt", "the player's own");
    const std::vector<std::string> texts = {
        mods(),
        mods() + "\\Talvrin",
        mods() + "\\Talvrin\\Talvrin.mpq",
        firstRoot(),
        documents(),
        game(),
        dir / "Diablo II Resurected\\mods",
        "",
    };
    const std::vector<int> buttons = {kInspectButton, kInstallButton, kRemoveButton, kRestoreButton,
                                      kRefreshButton, kPlayButton,    kLaunchOptionButton};
    const test::Files fixed = untouchable();

    InstallerProcess p;
    launch(p);
    std::mt19937 rng(static_cast<unsigned>(seed));
    const auto pick = [&](size_t n) { return static_cast<size_t>(std::uniform_int_distribution<size_t>(0, n - 1)(rng)); };
    long boxes = 0, installs = 0, compared = 0;
    bool inspected = false;
    for (long step = 0; step < steps; ++step) {
        SCOPED_TRACE("step " + std::to_string(step) + ", seed " + std::to_string(seed));
        if (pick(3) == 0) p.setText(kTargetField, texts[pick(texts.size())]);
        if (pick(4) == 0) {
            p.setChecked(kFirstInstallBox, pick(2) == 0);
            p.click(kFirstInstallBox);
        }
        if (p.comboCount(kBackupList) > 0 && pick(4) == 0) p.chooseComboItem(kBackupList, static_cast<int>(pick(static_cast<size_t>(p.comboCount(kBackupList)))));
        const int button = buttons[pick(buttons.size())];
        if (!p.isEnabled(button)) continue;
        const std::string named = p.text(kTargetField);
        p.click(button);
        // Every box this press leads to, answered at random, until the window is free again.
        std::string confirmed;
        // Free again: no box, the field enabled, twice in a row once the
        // window has handled what reached it. The press itself is posted.
        Sleep(100);
        int quiet = 0, waited = 0;
        while (quiet < 2) {
            ASSERT_LT(waited++, 1200) << "the window did not come back after a press of " << button;
            HWND box = p.waitForBox(0);
            if (box == nullptr) {
                ASSERT_TRUE(p.running()) << "the installer ended at a press of " << button;
                quiet = p.isEnabled(kTargetField) && !p.dialogOpenOnceSettled() ? quiet + 1 : 0;
                Sleep(50);
                continue;
            }
            quiet = 0;
            ++boxes;
            const std::string text = InstallerProcess::boxText(box);
            const std::string caption = InstallerProcess::boxCaption(box);
            if (caption == "설치 확인") confirmed = text;
            if (caption == "설치 완료") {
                ++installs;
                // The data root the confirmation named loads in the game, or the window said it does not.
                const std::string root = confirmed.substr(confirmed.find('\n') + 1, confirmed.find("\n\n") - confirmed.find('\n') - 1);
                const std::string mpq = root.substr(0, root.rfind('\\'));
                const bool loads = startsWith(root, mods() + "\\") && test::exists(mpq + "\\modinfo.json");
                EXPECT_TRUE(loads || contains(text, shell::gameWillNotLoadText()))
                    << "named " << named << ", installed into " << root << ":\n" << text;
            }
            if (caption == shell::kInspectText && text == "설치 원본 검사가 완료되었습니다.") inspected = true;
            const bool question = GetDlgItem(box, IDYES) != nullptr;
            InstallerProcess::answer(box, question ? (pick(2) == 0 ? IDYES : IDNO) : IDOK);
            EXPECT_EQ(untouchable(), fixed) << "after the box \"" << caption << "\": " << text;
        }
        // The read of the target the end of a press starts may still run:
        // the buttons follow its end, so they are compared until they match,
        // and a window that settles on other buttons fails.
        std::string wrong = buttonsAgainstTheDecisions(p, inspected);
        for (int i = 0; i < 100 && !wrong.empty(); ++i) {
            Sleep(50);
            wrong = buttonsAgainstTheDecisions(p, inspected);
        }
        EXPECT_EQ(wrong, "") << "after a press of " << button << ", named \"" << p.text(kTargetField) << "\"";
        ++compared;
    }
    std::printf("random walk: seed %ld, %ld steps, %ld boxes answered, %ld installs, buttons held against the decisions "
                "%ld times\n",
                seed, steps, boxes, installs, compared);
    EXPECT_TRUE(p.screenshot("random_walk_end"));
    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

}  // namespace
}  // namespace qm::e2e
