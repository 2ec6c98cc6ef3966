// The backup list as a player reads it: dropped, every line shows whole,
// its target at the end; chosen, the status says in words which backup it is.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/operations/time_text.h"
#include "e2e/installer_driver.h"
#include "e2e/installer_fixture.h"
#include "main_windows/window/window_layout.h"
#include "support/process_window.h"

namespace qm::e2e {
namespace {

using shell::kRemoveButton;

// The parts of a list line: "<folder> | <kind> | <time> | <short target>".
std::vector<std::string> partsOf(const std::string& line) {
    std::vector<std::string> out;
    size_t at = 0;
    for (size_t bar; (bar = line.find(" | ", at)) != std::string::npos; at = bar + 3) out.push_back(line.substr(at, bar - at));
    out.push_back(line.substr(at));
    return out;
}

// The widths of lines in font, measured with a DC of the combo box; empty
// when the font cannot be selected there.
std::vector<int> widthsIn(HWND combo, HFONT font, const std::vector<std::string>& lines) {
    std::vector<int> out;
    HDC dc = GetDC(combo);
    if (dc == nullptr) return out;
    HGDIOBJ previous = font != nullptr ? SelectObject(dc, font) : nullptr;
    if (previous != nullptr) {
        for (const std::string& line : lines) {
            const std::wstring w = wideText(line);
            SIZE extent{};
            if (!GetTextExtentPoint32W(dc, w.c_str(), static_cast<int>(w.size()), &extent)) break;
            out.push_back(static_cast<int>(extent.cx));
        }
        SelectObject(dc, previous);
    }
    ReleaseDC(combo, dc);
    if (out.size() != lines.size()) out.clear();
    return out;
}

// The width of each line in the font the combo box draws them with. Wine
// answers WM_GETFONT from another process with nothing; the font is then the
// one the layout gives every control, made here the same way (layoutFont):
// the stock GUI font at the window's DPI, in a face with Hangul if it has none.
std::vector<int> lineWidths(HWND combo, UINT windowDpi, const std::vector<std::string>& lines) {
    HFONT own = reinterpret_cast<HFONT>(SendMessageW(combo, WM_GETFONT, 0, 0));
    std::vector<int> out = widthsIn(combo, own, lines);
    if (!out.empty()) {
        std::printf("measured with the combo box's own font\n");
        return out;
    }
    LOGFONTW lf{};
    if (!shell::layoutFont(windowDpi, lf)) return out;
    HFONT made = CreateFontIndirectW(&lf);
    if (made == nullptr) return out;
    out = widthsIn(combo, made, lines);
    DeleteObject(made);
    std::printf("measured with the layout's font, %ld px high\n", lf.lfHeight);
    return out;
}

// The visible dropped list of a combo box of the process.
HWND droppedListOf(DWORD pid) { return test::processWindow(pid, L"ComboLBox", true); }

std::string lastElementOf(const std::string& path) { return path.substr(path.find_last_of("\\/") + 1); }

class BackupListE2E : public InstallerE2E {
protected:
    std::string modFolder() const { return mods() + "\\Talvrin"; }

    static std::string waitListed(const InstallerProcess& p, int count) {
        const std::string want = "백업 " + std::to_string(count) + "개 확인";
        return p.waitLeadIs(want);
    }

    // A first install, its remove, and the remove's backup restored: one
    // backup taken before each operation, newest first in the list.
    void backupOfEachKind(InstallerProcess& p) const {
        readyForFirstInstall(p);
        Box installed = install(p, true);
        EXPECT_TRUE(startsWith(installed.text, "설치 완료\n백업: ")) << installed.text;
        InstallerProcess::answer(installed.hwnd, IDOK);
        EXPECT_EQ(waitListed(p, 1), "백업 1개 확인");
        EXPECT_EQ(p.text(kTargetField), modFolder());

        Box confirm = press(p, kRemoveButton);
        EXPECT_EQ(confirm.caption, "제거 확인");
        InstallerProcess::answer(confirm.hwnd, IDYES);
        Box removed = waitBox(p);
        EXPECT_EQ(removed.caption, "제거 완료");
        InstallerProcess::answer(removed.hwnd, IDOK);
        EXPECT_EQ(waitListed(p, 2), "백업 2개 확인");

        p.chooseComboItem(kBackupList, 0);
        p.setText(kTargetField, modFolder());
        confirm = press(p, kRestoreButton);
        EXPECT_EQ(confirm.caption, "백업 복구");
        InstallerProcess::answer(confirm.hwnd, IDYES);
        Box restored = waitBox(p);
        EXPECT_TRUE(startsWith(restored.text, "복구 완료\n")) << restored.text;
        InstallerProcess::answer(restored.hwnd, IDOK);
        EXPECT_EQ(waitListed(p, 3), "백업 3개 확인");
        EXPECT_EQ(installedFiles(firstRoot()), 50u);
    }

    static std::vector<std::string> lines(const InstallerProcess& p) {
        std::vector<std::string> out;
        for (int i = 0; i < p.comboCount(kBackupList); ++i) out.push_back(p.comboItem(kBackupList, i));
        return out;
    }
};

// count copies of one backup with copies, linked under older names: every
// one valid, and a first listing (no index of checked copies) hashes each.
void linkOlderBackups(const std::string& backups, const std::string& model, int count) {
    for (int i = 0; i < count; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "20200101_%06d.000000000_BeforeInstall", i);
        const fs::path to = fs::u8path(backups + "\\" + name);
        for (const auto& e : fs::recursive_directory_iterator(fs::u8path(model))) {
            const fs::path at = to / fs::relative(e.path(), fs::u8path(model));
            if (e.is_directory()) {
                fs::create_directories(at);
            } else {
                fs::create_directories(at.parent_path());
                fs::create_hard_link(e.path(), at);
            }
        }
    }
}

// A first listing of many backups (after an update, every copy hashed) grows
// the list while it runs and says how far it is; a backup chosen among the
// lines stays chosen at the end. A later Refresh never shrinks the lines
// meanwhile, and ends on the newest.
TEST_F(BackupListE2E, ALongFirstListingGrowsTheListAndKeepsTheBackupChosenMeanwhile) {
    std::string model;
    {
        InstallerProcess p;
        readyForFirstInstall(p);
        Box first = install(p, true);
        InstallerProcess::answer(first.hwnd, IDOK);
        EXPECT_EQ(waitListed(p, 1), "백업 1개 확인");
        // A second install over the first backs up every file the first wrote.
        p.setChecked(kFirstShrineBox, false);
        Box second = install(p, true);
        EXPECT_TRUE(startsWith(second.text, "설치 완료\n백업: ")) << second.text;
        model = firstLine(second.text.substr(std::string("설치 완료\n백업: ").size()));
        InstallerProcess::answer(second.hwnd, IDOK);
        EXPECT_EQ(waitListed(p, 2), "백업 2개 확인");
        p.postClose();
        EXPECT_EQ(p.waitForExit(), 0);
    }
    const std::string backups = installerFolder() + "\\backups";
    constexpr int kOlder = 46;
    linkOlderBackups(backups, model, kOlder);
    fs::remove(fs::u8path(backups + "\\checked_copies.txt"));
    const int all = kOlder + 2;

    InstallerProcess p;
    ASSERT_TRUE(p.start(exe()));
    ASSERT_TRUE(p.waitForWindow());
    // Each older backup holds some fifty copies: under Wine their first check
    // takes seconds, far past the quarter second between two reports.
    const std::string progress = p.waitLead([](const std::string& t) { return contains(t, "개를 검사했습니다."); });
    ASSERT_TRUE(startsWith(progress, "백업 목록 검사 중... 백업 " + std::to_string(all) + "개 중 ")) << progress;
    const int shown = p.comboCount(kBackupList);
    ASSERT_GT(shown, 0);
    ASSERT_LT(shown, all);
    // The newest names are checked first: the second install's backup leads.
    EXPECT_EQ(partsOf(p.comboItem(kBackupList, 0))[0], lastElementOf(model));
    EXPECT_TRUE(p.screenshot("listing_grows"));
    const int chosen = shown - 1;
    const std::string chosenLine = p.comboItem(kBackupList, chosen);
    p.chooseComboItem(kBackupList, chosen);
    const std::string counted = "백업 " + std::to_string(all) + "개 확인";
    // The count, and under it the line of the backup still chosen.
    const std::string lead = p.waitLead([&](const std::string& t) { return startsWith(t, counted); });
    EXPECT_TRUE(startsWith(lead, counted + "\n선택한 백업: ")) << lead;
    ASSERT_EQ(p.comboCount(kBackupList), all);
    ASSERT_GE(p.comboSelection(kBackupList), 0);
    EXPECT_EQ(p.comboItem(kBackupList, p.comboSelection(kBackupList)), chosenLine);
    EXPECT_TRUE(p.isEnabled(kRestoreButton));
    EXPECT_TRUE(p.screenshot("listing_ended_choice_kept"));

    // Refresh: the lines stay whole while the list is read again, and its
    // end names only the count, the newest chosen, as any listing's end does.
    p.click(kRefreshButton);
    int fewest = all;
    bool ended = false;
    for (int waited = 0; !ended && waited < 60000; waited += 10) {
        fewest = std::min(fewest, p.comboCount(kBackupList));
        const std::string t = p.text(kStatusLabel);
        ended = startsWith(t, counted) && !contains(t, "선택한 백업: ");
        Sleep(10);
    }
    ASSERT_TRUE(ended);
    EXPECT_EQ(fewest, all);
    EXPECT_EQ(p.comboSelection(kBackupList), 0);
    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

// Chosen, each backup of the three kinds is named in plain words: its
// time to the minute by the player's clock, what it was taken before, and
// the game and mod folder it was made for.
TEST_F(BackupListE2E, ChoosingABackupSaysWhenBeforeWhatAndWhere) {
    InstallerProcess p;
    backupOfEachKind(p);
    const std::vector<std::string> listed = lines(p);
    ASSERT_EQ(listed.size(), 3u);
    struct Want {
        const char* kind;
        const char* before;
    } wants[] = {{"BeforeRestore", "복구 전"}, {"BeforeRemove", "제거 전"}, {"BeforeInstall", "설치 전"}};
    for (int i = 0; i < 3; ++i) {
        const std::vector<std::string> parts = partsOf(listed[static_cast<size_t>(i)]);
        ASSERT_EQ(parts.size(), 4u) << listed[static_cast<size_t>(i)];
        EXPECT_EQ(parts[1], wants[i].kind) << listed[static_cast<size_t>(i)];
        EXPECT_EQ(parts[3], "…\\Diablo II Resurrected\\mods\\Talvrin") << listed[static_cast<size_t>(i)];
        // Written on this machine's clock with its offset: the same wall time,
        // whatever the zone, to the minute.
        ASSERT_TRUE(instantOf(parts[2])) << parts[2];
        const std::string minute = displayTime(parts[2]).substr(0, 16);
        p.setChecked(kFirstInstallBox, true);
        p.chooseComboItem(kBackupList, i);
        // The oldest, the install's, holds the state before the mod came.
        const std::string want = "선택한 백업: " + minute + "에 만든 " + wants[i].before +
                                 " 백업 (Diablo II Resurrected\\mods\\Talvrin)" +
                                 (i == 2 ? " 이 대상에서 가장 오래된 백업으로, 이 모드가 오기 전 상태입니다." : "");
        EXPECT_EQ(firstLine(p.text(kStatusLabel)), want) << "item " << i;
        // The target field still follows the choice.
        EXPECT_EQ(p.text(kTargetField), firstRoot()) << "item " << i;
        EXPECT_FALSE(p.isChecked(kFirstInstallBox)) << "item " << i;
    }
    // The notes about the named target come back under the line.
    const std::string last = p.waitStatus([](const std::string& t) { return contains(t, "설치된 설정: "); });
    EXPECT_TRUE(startsWith(last, "선택한 백업: ")) << last;
    EXPECT_TRUE(p.screenshot("backup_chosen"));
    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

// Dropped, the list is as wide as its widest line in the list's own font,
// with room for a scroll bar: every line shows to the end of its target.
TEST_F(BackupListE2E, TheDroppedListShowsEachWholeLine) {
    InstallerProcess p;
    backupOfEachKind(p);
    const std::vector<std::string> listed = lines(p);
    ASSERT_EQ(listed.size(), 3u);
    HWND combo = p.control(kBackupList);
    const UINT found = GetDpiForWindow(p.window());
    const UINT dpi = found != 0 ? found : USER_DEFAULT_SCREEN_DPI;
    const std::vector<int> widths = lineWidths(combo, dpi, listed);
    ASSERT_EQ(widths.size(), listed.size()) << "the list's font could not be measured here";
    const int widest = *std::max_element(widths.begin(), widths.end());
    RECT box{};
    ASSERT_TRUE(GetWindowRect(combo, &box));
    const int comboWidth = box.right - box.left;
    // The closed box cuts the lines: without a wider list the targets would not show.
    const int scrollBar = GetSystemMetricsForDpi(SM_CXVSCROLL, dpi);
    EXPECT_GT(widest + scrollBar, comboWidth) << "the lines fit the closed box; this test would show nothing";

    const int dropped = static_cast<int>(SendMessageW(combo, CB_GETDROPPEDWIDTH, 0, 0));
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(p.window(), MONITOR_DEFAULTTONEAREST), &monitor));
    const int work = monitor.rcWork.right - monitor.rcWork.left;
    std::printf("widest line %d px, combo %d px, scroll bar %d px, dropped %d px, work area %d px\n", widest, comboWidth,
                scrollBar, dropped, work);
    EXPECT_GE(dropped, widest + scrollBar + 2);
    EXPECT_LE(dropped, work);
    EXPECT_GE(dropped, comboWidth);

    // As drawn: the dropped list's inside holds the widest line and its bar's room.
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    HWND list = nullptr;
    for (int waited = 0; list == nullptr && waited < 5000; waited += 50) {
        list = droppedListOf(p.pid());
        if (list == nullptr) Sleep(50);
    }
    ASSERT_NE(list, nullptr) << "no dropped list";
    RECT inside{}, outside{};
    ASSERT_TRUE(GetClientRect(list, &inside));
    ASSERT_TRUE(GetWindowRect(list, &outside));
    std::printf("dropped list: outside %ld px, inside %ld px\n", outside.right - outside.left, inside.right - inside.left);
    EXPECT_GE(inside.right - inside.left, widest + scrollBar);
    EXPECT_EQ(outside.right - outside.left, dropped);
    EXPECT_GE(outside.left, monitor.rcWork.left);
    EXPECT_LE(outside.right, monitor.rcWork.right);

    RECT window{};
    ASSERT_TRUE(GetWindowRect(p.window(), &window));
    RECT shown{};
    UnionRect(&shown, &window, &outside);
    EXPECT_TRUE(screenshotOf(shown, artifactsFolder(), "backup_list_dropped"));
    SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

// After a remove took the mod folder away, a backup chosen names its gone
// target: Install, which would make a folder the game never loads there,
// is off and the status says why; Restore, which brings the folder back, is on.
TEST_F(BackupListE2E, ABackupOfAGoneTargetLeavesOnlyRestoreOn) {
    InstallerProcess p;
    readyForFirstInstall(p);
    Box installed = install(p, true);
    EXPECT_EQ(installed.caption, "설치 완료");
    InstallerProcess::answer(installed.hwnd, IDOK);
    EXPECT_EQ(waitListed(p, 1), "백업 1개 확인");
    Box confirm = press(p, kRemoveButton);
    InstallerProcess::answer(confirm.hwnd, IDYES);
    Box removed = waitBox(p);
    EXPECT_EQ(removed.caption, "제거 완료");
    InstallerProcess::answer(removed.hwnd, IDOK);
    EXPECT_EQ(waitListed(p, 2), "백업 2개 확인");
    ASSERT_FALSE(test::exists(modFolder()));

    for (int i = 0; i < 2; ++i) {
        p.chooseComboItem(kBackupList, i);
        EXPECT_EQ(p.text(kTargetField), firstRoot());
        const std::string gone = "이 폴더는 지금 없어 [설치]를 쓸 수 없습니다.";
        const std::string status = p.waitStatus([&](const std::string& t) { return contains(t, gone); });
        EXPECT_TRUE(contains(status, gone)) << status;
        EXPECT_FALSE(contains(status, "modinfo.json")) << status;
        EXPECT_FALSE(p.isEnabled(kInstallButton));
        EXPECT_TRUE(p.isEnabled(kRestoreButton));
    }
    EXPECT_FALSE(test::exists(modFolder()));
    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

// Maximised, the closed list is wide enough that the chosen line shows
// whole in it, target and all, as the dropped list shows every line.
TEST_F(BackupListE2E, MaximisedTheClosedListShowsEachChosenLineWhole) {
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    InstallerProcess p;
    backupOfEachKind(p);
    const std::vector<std::string> listed = lines(p);
    ASSERT_EQ(listed.size(), 3u);
    ShowWindow(p.window(), SW_MAXIMIZE);
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(p.window(), WM_NULL, 0, 0, SMTO_NORMAL, 30000, &ignored);
    ASSERT_TRUE(IsZoomed(p.window()));
    HWND combo = p.control(kBackupList);
    const UINT found = GetDpiForWindow(p.window());
    const std::vector<int> widths = lineWidths(combo, found != 0 ? found : USER_DEFAULT_SCREEN_DPI, listed);
    ASSERT_EQ(widths.size(), listed.size()) << "the list's font could not be measured here";
    // The field the closed box draws its line in: the box less its button,
    // its edges and the room the list gives a line on each side (Wine does
    // not answer GetComboBoxInfo for another process's box).
    const UINT dpi = found != 0 ? found : USER_DEFAULT_SCREEN_DPI;
    RECT box{};
    ASSERT_TRUE(GetWindowRect(combo, &box));
    const int field = (box.right - box.left) - GetSystemMetricsForDpi(SM_CXVSCROLL, dpi) -
                      2 * (GetSystemMetricsForDpi(SM_CXEDGE, dpi) + MulDiv(3, static_cast<int>(dpi), 96));
    for (size_t i = 0; i < listed.size(); ++i) {
        p.chooseComboItem(kBackupList, static_cast<int>(i));
        EXPECT_EQ(p.comboSelection(kBackupList), static_cast<int>(i));
        EXPECT_GE(field, widths[i]) << listed[i];
    }
    RECT window{};
    ASSERT_TRUE(GetWindowRect(p.window(), &window));
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(p.window(), MONITOR_DEFAULTTONEAREST), &monitor));
    RECT shown{};
    IntersectRect(&shown, &window, &monitor.rcMonitor);
    EXPECT_TRUE(screenshotOf(shown, artifactsFolder(), "backup_list_maximised"));
    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

}  // namespace
}  // namespace qm::e2e
