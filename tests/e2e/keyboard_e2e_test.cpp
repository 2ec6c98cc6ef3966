// The window from the keyboard alone, as in any dialog: Tab and Shift+Tab
// walk the controls in reading order, Space ticks a box, Enter presses the
// focused button, and the focus comes back after a box or a job.
#include <gtest/gtest.h>

#include <vector>

#include "core/game/installer_arguments.h"
#include "e2e/installer_driver.h"
#include "e2e/installer_fixture.h"

namespace qm::e2e {
namespace {

using shell::bonusBox;
using shell::captionBox;

class KeyboardE2E : public InstallerE2E {
protected:
    // The controls a Tab reaches, in reading order, when only those in `on` of
    // the buttons that can be off are on.
    static std::vector<int> tabOrder(std::initializer_list<int> on) {
        std::vector<int> order{kTargetField, kBrowseButton, kFirstInstallBox};
        for (size_t i = 0; i < kShrineCount; ++i) {
            order.push_back(captionBox(i));
            order.push_back(bonusBox(i));
        }
        order.push_back(kInspectButton);
        for (int id : {static_cast<int>(kInstallButton), static_cast<int>(shell::kRemoveButton),
                       static_cast<int>(shell::kPlayButton), static_cast<int>(shell::kLaunchOptionButton)}) {
            if (std::find(on.begin(), on.end(), id) != on.end()) order.push_back(id);
        }
        for (int id : {kBackupList, kRefreshButton}) order.push_back(id);
        // Restore is on only with a backup to choose.
        if (std::find(on.begin(), on.end(), static_cast<int>(kRestoreButton)) != on.end()) order.push_back(kRestoreButton);
        // Tidying is on whenever the window is free.
        order.push_back(shell::kTidyButton);
        return order;
    }

    // Presses Tab (Shift+Tab with back) once for each control and reads the
    // control the focus moved to.
    static std::vector<int> walk(const InstallerProcess& p, size_t steps, bool back) {
        std::vector<int> seen;
        HWND at = p.focus();
        for (size_t i = 0; i < steps; ++i) {
            InstallerProcess::pressKey(VK_TAB, back);
            HWND next = p.waitFocusLeaves(at);
            seen.push_back(GetDlgCtrlID(next));
            if (next == at) break;  // the key went nowhere: no use pressing on
            at = next;
        }
        return seen;
    }

    // Answers a box with Enter, its default button, and waits until it is gone.
    static void enterOn(HWND box) {
        InstallerProcess::pressKey(VK_RETURN);
        for (int waited = 0; IsWindow(box) && waited < 10000; waited += 20) Sleep(20);
        EXPECT_FALSE(IsWindow(box));
    }
};

TEST_F(KeyboardE2E, TabWalksEveryControlInReadingOrderAndShiftTabBack) {
    InstallerProcess p;
    launch(p);
    ASSERT_TRUE(p.bringToFront());
    ASSERT_EQ(p.waitFocusOn(p.control(kTargetField)), p.control(kTargetField));

    std::vector<int> forward = tabOrder({});
    std::rotate(forward.begin(), forward.begin() + 1, forward.end());  // from the field on, back to it
    EXPECT_EQ(walk(p, forward.size(), false), forward);

    std::vector<int> backward = tabOrder({});
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(walk(p, backward.size(), true), backward);
}

// A new player's whole first install without the mouse: the folder typed,
// the box ticked with Space, Inspect and Install pressed with Enter, every
// box answered with Enter.
TEST_F(KeyboardE2E, AFirstInstallFromTheKeyboardAlone) {
    InstallerProcess p;
    launch(p);
    ASSERT_TRUE(p.bringToFront());
    ASSERT_EQ(p.waitFocusOn(p.control(kTargetField)), p.control(kTargetField));
    InstallerProcess::typeText(mods());
    for (int waited = 0; p.text(kTargetField) != mods() && waited < 10000; waited += 50) Sleep(50);
    EXPECT_EQ(p.text(kTargetField), mods());
    // Enter in the field presses nothing.
    InstallerProcess::pressKey(VK_RETURN);
    EXPECT_FALSE(p.dialogOpenOnceSettled());

    EXPECT_EQ(walk(p, 2, false), (std::vector<int>{kBrowseButton, kFirstInstallBox}));
    InstallerProcess::pressKey(VK_SPACE);
    for (int waited = 0; !p.isChecked(kFirstInstallBox) && waited < 10000; waited += 50) Sleep(50);
    EXPECT_TRUE(p.isChecked(kFirstInstallBox));
    // Space on a shrine box takes its marker out, and again puts it back.
    EXPECT_EQ(walk(p, 1, false), (std::vector<int>{captionBox(0)}));
    InstallerProcess::pressKey(VK_SPACE);
    for (int waited = 0; p.isChecked(captionBox(0)) && waited < 10000; waited += 50) Sleep(50);
    EXPECT_FALSE(p.isChecked(captionBox(0)));
    InstallerProcess::pressKey(VK_SPACE);
    for (int waited = 0; !p.isChecked(captionBox(0)) && waited < 10000; waited += 50) Sleep(50);
    EXPECT_TRUE(p.isChecked(captionBox(0)));

    const std::vector<int> toInspect = walk(p, 2 * kShrineCount, false);
    ASSERT_EQ(toInspect.back(), kInspectButton);
    InstallerProcess::pressKey(VK_RETURN);
    Box inspected = waitBox(p);
    EXPECT_EQ(inspected.text, "설치 원본 검사가 완료되었습니다.");
    enterOn(inspected.hwnd);
    // After the inspection the next step has the focus.
    EXPECT_EQ(p.waitFocusOn(p.control(kInstallButton)), p.control(kInstallButton));

    // Enter held down on Install: nothing happens until it comes up, and its
    // repeats cannot answer the confirmation it opens.
    InstallerProcess::keyDown(VK_RETURN);
    InstallerProcess::keyDown(VK_RETURN);
    InstallerProcess::keyDown(VK_RETURN);
    Sleep(500);
    EXPECT_FALSE(p.dialogOpenOnceSettled());
    InstallerProcess::keyUp(VK_RETURN);
    Box confirm = waitBox(p);
    EXPECT_EQ(confirm.caption, "설치 확인");
    Sleep(500);
    EXPECT_TRUE(IsWindow(confirm.hwnd));
    EXPECT_FALSE(fs::exists(fs::u8path(firstRoot())));

    enterOn(confirm.hwnd);  // its default, Yes
    Box done = waitBox(p);
    EXPECT_EQ(done.caption, "설치 완료");
    enterOn(done.hwnd);
    EXPECT_TRUE(fs::exists(fs::u8path(firstRoot() + "\\" + std::string(shrines[0].Overlay))));
    // The focus is back where the install started.
    EXPECT_EQ(p.waitFocusOn(p.control(kInstallButton)), p.control(kInstallButton));
}

// A job the keyboard started gives the focus back to its button, and a
// window that was left and taken back keeps the control the player was on.
TEST_F(KeyboardE2E, TheFocusComesBackAfterAJobAndAfterAnotherWindow) {
    InstallerProcess p;
    launch(p);
    ASSERT_TRUE(p.bringToFront());
    ASSERT_EQ(p.waitFocusOn(p.control(kTargetField)), p.control(kTargetField));
    // Back from the field: the tidying, then Refresh (Restore is off with no backup to choose).
    const std::vector<int> back = walk(p, 2, true);
    ASSERT_EQ(back, (std::vector<int>{shell::kTidyButton, kRefreshButton}));
    InstallerProcess::pressKey(VK_RETURN);
    // The list is read again while Refresh is off; then it has the focus again.
    p.waitLeadIs("백업 목록 검사 중...", 5000);
    p.waitLeadIs("백업 0개 확인");
    for (int waited = 0; !p.isEnabled(kRefreshButton) && waited < 10000; waited += 50) Sleep(50);
    EXPECT_EQ(p.waitFocusOn(p.control(kRefreshButton)), p.control(kRefreshButton));

    // Another window of another program takes the keyboard, then the player comes back.
    HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    for (int waited = 0; GetForegroundWindow() != other && waited < 10000; waited += 50) {
        SetForegroundWindow(other);
        Sleep(50);
    }
    ASSERT_EQ(GetForegroundWindow(), other);
    ASSERT_TRUE(p.bringToFront());
    EXPECT_EQ(p.waitFocusOn(p.control(kRefreshButton)), p.control(kRefreshButton));
    DestroyWindow(other);
}

// A button that goes off while it has the focus hands it on to the next
// control the player can use, never to the backup list: an arrow key there
// would pick another backup and name its target.
TEST_F(KeyboardE2E, AButtonSwitchedOffHandsTheFocusOnButNeverToTheBackupList) {
    InstallerProcess p;
    readyForFirstInstall(p);
    Box done = install(p, true);
    EXPECT_EQ(done.caption, "설치 완료");
    InstallerProcess::answer(done.hwnd, IDOK);
    p.waitLeadIs("백업 1개 확인");
    ASSERT_TRUE(p.isEnabled(shell::kRemoveButton));
    ASSERT_TRUE(p.bringToFront());
    const HWND remove = p.control(shell::kRemoveButton);
    for (int i = 0; i < 40 && p.focus() != remove; ++i) {
        const HWND at = p.focus();
        InstallerProcess::pressKey(VK_TAB);
        p.waitFocusLeaves(at);
    }
    ASSERT_EQ(p.focus(), remove);
    const std::string named = p.text(kTargetField);
    // Ticked, the box turns Remove off.
    p.setChecked(kFirstInstallBox, true);
    p.click(kFirstInstallBox);
    // The button switched off parks the focus on the window for a moment,
    // then the window hands it on: what counts is where it settles, and a
    // focus that settles anywhere but the next usable control still fails.
    HWND to = p.waitFocusLeaves(remove);
    for (int waited = 0; (to == nullptr || to == p.window()) && waited < 10000; waited += 20) {
        Sleep(20);
        to = p.focus();
    }
    EXPECT_FALSE(p.isEnabled(shell::kRemoveButton));
    EXPECT_NE(to, p.control(kBackupList));
    EXPECT_EQ(GetDlgCtrlID(to), kRefreshButton);
    InstallerProcess::pressKey(VK_DOWN);
    Sleep(200);
    EXPECT_EQ(p.comboSelection(kBackupList), 0);
    EXPECT_EQ(p.text(kTargetField), named);
    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

// A target named at start, on the command line or by the newest backup,
// leaves the next step to Inspect, which has the focus.
TEST_F(KeyboardE2E, ANamedTargetAtStartPutsTheFocusOnInspect) {
    {
        InstallerProcess p;
        ASSERT_TRUE(p.start(exe(), installerCommandLine({mods(), true, {}})));
        ASSERT_TRUE(p.waitForWindow());
        ASSERT_TRUE(p.bringToFront());
        EXPECT_EQ(p.waitFocusOn(p.control(kInspectButton)), p.control(kInspectButton));
        InstallerProcess::pressKey(VK_RETURN);
        Box inspected = waitBox(p);
        EXPECT_EQ(inspected.text, "설치 원본 검사가 완료되었습니다.");
        InstallerProcess::answer(inspected.hwnd, IDOK);
        Box done = install(p, true);
        EXPECT_EQ(done.caption, "설치 완료");
        InstallerProcess::answer(done.hwnd, IDOK);
        p.postClose();
        EXPECT_EQ(p.waitForExit(), 0);
    }
    InstallerProcess second;
    ASSERT_TRUE(second.start(exe()));
    ASSERT_TRUE(second.waitForWindow());
    ASSERT_TRUE(second.bringToFront());
    // The first backup list names the newest backup's target in the empty field.
    for (int waited = 0; second.text(kTargetField).empty() && waited < 30000; waited += 50) Sleep(50);
    EXPECT_EQ(second.text(kTargetField), mods() + "\\Talvrin");
    EXPECT_EQ(second.waitFocusOn(second.control(kInspectButton)), second.control(kInspectButton));
}

}  // namespace
}  // namespace qm::e2e
