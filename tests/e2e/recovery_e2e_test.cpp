// An install killed in the middle of its writes, and the next start that
// offers to undo it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "app/player_notes.h"
#include "core/game/target_resolution.h"
#include "core/operations/install_execution.h"
#include "core/operations/install_plan.h"
#include "core/operations/journal.h"
#include "core/payload/catalogue.h"
#include "core/payload/source_inspection.h"
#include "e2e/installer_driver.h"
#include "e2e/installer_fixture.h"
#include "support/hostile_files.h"
#include "support/interrupted.h"
#include "support/outcome_checks.h"

namespace qm::e2e {
namespace {

TEST_F(InstallerE2E, AnInstallKilledMidwayIsUndoneAtTheNextStart) {
    makeAssetsLarge();
    const std::string journal = installerFolder() + "\\" + std::string(kJournalFile);
    const std::string mpq = mods() + "\\Talvrin\\Talvrin.mpq";
    test::Files before;
    auto killed = std::make_unique<InstallerProcess>();
    readyForFirstInstall(*killed);
    Box installed = install(*killed, true);
    InstallerProcess::answer(installed.hwnd, IDOK);
    before = test::InstallFixture::files(mpq);
    ASSERT_EQ(before.size(), 51u);  // fifty files and modinfo.json

    // Installs with other options, each killed once its first overlay is
    // written. On a fast machine the install may end between the change seen
    // and the kill: then it must have succeeded with the state after, which
    // is the state before the next try.
    auto session = ValidateSource(installerFolder());
    ASSERT_FALSE(session.error()) << session.error().message();
    const std::string overlay = firstRoot() + "\\" + std::string(shrines[0].Overlay);
    // The write time, asked without opening the file: an open would hold it
    // against the installer's rename, and the retry would hide that.
    const auto writeTime = [](const std::string& path) -> uint64_t {
        WIN32_FILE_ATTRIBUTE_DATA d{};
        if (!GetFileAttributesExW(wideText(path).c_str(), GetFileExInfoStandard, &d)) return 0;
        return (static_cast<uint64_t>(d.ftLastWriteTime.dwHighDateTime) << 32) | d.ftLastWriteTime.dwLowDateTime;
    };
    bool cutOffSeen = false;
    for (int attempt = 0; attempt < 5 && !cutOffSeen; ++attempt) {
        if (attempt > 0) {
            before = test::InstallFixture::files(mpq);
            killed = std::make_unique<InstallerProcess>();
            ASSERT_TRUE(killed->start(exe()));
            ASSERT_TRUE(killed->waitForWindow());
            inspectOk(*killed);
        }
        const bool bonus = attempt % 2 == 1;
        auto planned = BuildInstallPlan(session.value(), firstRoot(), test::allShrines(true, bonus));
        ASSERT_FALSE(planned.error()) << planned.error().message();
        test::Files after = before;
        for (const WriteOp& w : planned.value().Writes) after["data/" + w.Rel] = w.Data;
        killed->setChecked(kFirstInstallBox, false);
        killed->setText(kTargetField, firstRoot());
        for (size_t i = 0; i < kShrineCount; ++i) killed->setChecked(shell::bonusBox(i), bonus);
        Box confirm = press(*killed, kInstallButton);
        InstallerProcess::answer(confirm.hwnd, IDYES);
        // The backup of 80 MiB comes first and may take long on a busy machine.
        const uint64_t unchanged = writeTime(overlay);
        const auto ended = [&] { return findBox(killed->pid()) != nullptr; };
        for (int waited = 0; waited < 240000 && !test::exists(journal) && !ended(); waited += 5) Sleep(5);
        for (int waited = 0; waited < 240000 && test::exists(journal) && writeTime(overlay) == unchanged; waited += 5) {
            Sleep(5);
        }
        HWND box = findBox(killed->pid());
        const std::string shown = box != nullptr ? InstallerProcess::boxText(box) : "";
        killed->kill();
        cutOffSeen = test::exists(journal);
        if (!cutOffSeen) {
            // The attempt ended before the kill: only a success may have.
            if (!shown.empty()) {
                EXPECT_TRUE(startsWith(shown, "설치 완료\n")) << shown;
            }
            EXPECT_EQ(test::InstallFixture::files(mpq), after) << "attempt " << attempt;
        }
    }
    killed.reset();
    ASSERT_TRUE(test::exists(journal));
    const test::Files cutOff = test::InstallFixture::files(mpq);
    EXPECT_NE(cutOff, before);

    const auto offered = [&](InstallerProcess& p) {
        EXPECT_TRUE(p.start(exe()));
        EXPECT_TRUE(p.waitForWindow());
        Box box = waitBox(p);
        EXPECT_EQ(box.caption, "중단된 작업");
        const std::string head = "지난번 설치 작업이 도중에 중단되었습니다.\n대상: " + firstRoot() + "\n시작 시각: ";
        EXPECT_TRUE(startsWith(box.text, head)) << box.text;
        // The local time as a player reads it: "2026-12-17 01:34:12", then the question.
        const std::string when = box.text.substr(std::min(box.text.size(), head.size()), 21);
        EXPECT_EQ(when.size(), 21u) << box.text;
        if (when.size() == 21) {
            EXPECT_EQ(when[4], '-');
            EXPECT_EQ(when[10], ' ');
            EXPECT_EQ(when[13], ':');
            EXPECT_EQ(when.substr(19), "\n\n") << box.text;
        }
        return box;
    };
    // No: nothing changes, and the next start asks again.
    {
        InstallerProcess p;
        Box box = offered(p);
        InstallerProcess::answer(box.hwnd, IDNO);
        // The answer stays under the backup list's text, read at the same start.
        EXPECT_EQ(p.waitLeadIs("백업 2개 확인"), "백업 2개 확인");
        const std::string declined = "\n중단된 작업을 되돌리지 않았습니다. 다음에 시작할 때 다시 묻습니다.";
        EXPECT_TRUE(contains(p.waitStatus([&](const std::string& t) { return contains(t, declined); }), declined))
            << p.text(kStatusLabel);
        EXPECT_FALSE(p.dialogOpenOnceSettled());
        EXPECT_EQ(test::InstallFixture::files(mpq), cutOff);
        EXPECT_TRUE(test::exists(journal));
        p.postClose();
        EXPECT_EQ(p.waitForExit(), 0);
    }
    // Yes: the files come back byte for byte, leftovers and record gone.
    InstallerProcess p;
    Box box = offered(p);
    InstallerProcess::answer(box.hwnd, IDYES);
    Box done = waitBox(p);
    EXPECT_TRUE(startsWith(done.text, "되돌리기 완료\n되돌리기 직전 백업: " + installerFolder() + "\\backups\\")) << done.text;
    InstallerProcess::answer(done.hwnd, IDOK);
    EXPECT_EQ(test::InstallFixture::files(mpq), before);
    EXPECT_FALSE(test::exists(journal));
    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

// "No" at start keeps the offer: an install or a restore asks again and does
// not start without the undo (it would replace the record and lose it); Yes
// then undoes, and operations run again.
TEST_F(InstallerE2E, ADeclinedUndoIsOfferedAgainBeforeAnyOperation) {
    auto session = ValidateSource(installerFolder());
    ASSERT_FALSE(session.error()) << session.error().message();
    auto root = ResolveTarget(mods(), true);
    ASSERT_FALSE(root.error()) << root.error().message();
    auto first = BuildInstallPlan(session.value(), root.value(), test::allShrines(true, true), true);
    ASSERT_FALSE(first.error()) << first.error().message();
    ASSERT_FALSE(ExecuteInstall(installerFolder(), first.value()).err);
    const std::string mpq = mods() + "\\Talvrin\\Talvrin.mpq";
    const test::Files installed = test::InstallFixture::files(mpq);
    auto next = BuildInstallPlan(session.value(), root.value(), test::allShrines(true, false));
    ASSERT_FALSE(next.error()) << next.error().message();
    test::leaveInterruptedInstall(installerFolder(), root.value(), next.value());
    const test::Files cutOff = test::InstallFixture::files(mpq);
    const std::string journal = installerFolder() + "\\" + std::string(kJournalFile);

    InstallerProcess p;
    ASSERT_TRUE(p.start(exe()));
    ASSERT_TRUE(p.waitForWindow());
    Box atStart = waitBox(p);
    EXPECT_EQ(atStart.caption, "중단된 작업");
    InstallerProcess::answer(atStart.hwnd, IDNO);
    EXPECT_TRUE(test::exists(journal));
    inspectOk(p);
    p.setText(kTargetField, firstRoot());

    const std::string question = "\n\n되돌리기 전에는 설치, 복구, 제거를 시작하지 않습니다.";
    const auto offeredAgain = [&](const Box& box) {
        EXPECT_EQ(box.caption, "중단된 작업");
        EXPECT_TRUE(startsWith(box.text, "지난번 설치 작업이 도중에 중단되었습니다.\n대상: " + firstRoot() + "\n")) << box.text;
        EXPECT_TRUE(box.text.size() > question.size() && box.text.ends_with(question)) << box.text;
    };
    // Install: offered again; No starts nothing.
    Box offer = press(p, kInstallButton);
    offeredAgain(offer);
    InstallerProcess::answer(offer.hwnd, IDNO);
    const std::string noInstall = shell::interruptedRefusalText("설치");
    EXPECT_EQ(p.waitLeadIs(noInstall), noInstall);
    EXPECT_EQ(noInstall, "중단된 작업을 되돌리지 않아 설치하지 않았습니다. 그 작업을 되돌린 뒤에 다시 누르세요.");
    EXPECT_EQ(test::InstallFixture::files(mpq), cutOff);
    EXPECT_TRUE(test::exists(journal));

    // Restore: the same.
    ASSERT_GT(p.comboCount(kBackupList), 0);
    p.chooseComboItem(kBackupList, 0);
    Box sure = press(p, kRestoreButton);
    InstallerProcess::answer(sure.hwnd, IDYES);
    offer = waitBox(p);
    offeredAgain(offer);
    InstallerProcess::answer(offer.hwnd, IDNO);
    const std::string noRestore = shell::interruptedRefusalText("복구");
    EXPECT_EQ(p.waitLeadIs(noRestore), noRestore);
    EXPECT_EQ(test::InstallFixture::files(mpq), cutOff);
    EXPECT_TRUE(test::exists(journal));
    // The target, read again after the refusal, is damaged by the cut-off
    // install; the notes say what the next press does: offer the undo, not mend.
    const std::string waits = std::string(shell::recordWaitsText());
    const std::string notes = p.waitStatus([&](const std::string& t) { return contains(t, waits); });
    EXPECT_TRUE(startsWith(notes, noRestore + "\n")) << notes;
    EXPECT_TRUE(contains(notes, "\n" + waits + "\n설치가 손상되었습니다(")) << notes;
    EXPECT_FALSE(contains(notes, "고칩니다")) << notes;

    // Yes undoes the interrupted install; then an install asks for its confirmation as usual.
    offer = press(p, kInstallButton);
    offeredAgain(offer);
    InstallerProcess::answer(offer.hwnd, IDYES);
    Box undone = waitBox(p);
    EXPECT_TRUE(startsWith(undone.text, "되돌리기 완료\n")) << undone.text;
    InstallerProcess::answer(undone.hwnd, IDOK);
    EXPECT_EQ(test::InstallFixture::files(mpq), installed);
    EXPECT_FALSE(test::exists(journal));
    p.setText(kTargetField, firstRoot());
    install(p, false);
    EXPECT_EQ(p.waitLeadIs("설치가 취소되었습니다."), "설치가 취소되었습니다.");
    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

// A record that cannot be read may still be the only way back: no operation
// replaces it, and the next press looks again.
TEST_F(InstallerE2E, AnUnreadableRecordIsNeverReplaced) {
    const std::string journal = installerFolder() + "\\" + std::string(kJournalFile);
    const std::string damaged = "{\"journalVersion\": 1, \"operation\": ";
    test::writeFile(journal, damaged);

    InstallerProcess p;
    ASSERT_TRUE(p.start(exe()));
    ASSERT_TRUE(p.waitForWindow());
    const std::string note = "중단된 작업의 기록을 읽을 수 없어 되돌리지 않았습니다: ";
    EXPECT_TRUE(contains(p.waitStatus([&](const std::string& t) { return contains(t, note); }), note));
    inspectOk(p);
    for (int button : {kInstallButton, kRestoreButton}) {
        p.setChecked(kFirstInstallBox, true);
        p.setText(kTargetField, mods());
        if (button == kRestoreButton) {
            // Nothing to choose: the restore never gets as far as the record.
            Box choose = press(p, button);
            EXPECT_EQ(choose.text, "복구할 백업을 선택하세요.");
            InstallerProcess::answer(choose.hwnd, IDOK);
            continue;
        }
        Box refused = press(p, button);
        EXPECT_EQ(refused.caption, "설치 실패");
        EXPECT_TRUE(startsWith(refused.text, "설치 실패: " + journal + ": ")) << refused.text;
        EXPECT_TRUE(refused.text.ends_with("\n" + shell::unreadableRecordHelp())) << refused.text;
        InstallerProcess::answer(refused.hwnd, IDOK);
        EXPECT_EQ(test::readFile(journal), damaged);
        EXPECT_FALSE(test::exists(mods() + "\\Talvrin"));
    }
    // Moved away, as the help says: the next press installs.
    test::removeTree(journal);
    p.setChecked(kFirstInstallBox, true);
    p.setText(kTargetField, mods());
    Box done = install(p, true);
    EXPECT_TRUE(startsWith(done.text, "설치 완료\n")) << done.text;
    InstallerProcess::answer(done.hwnd, IDOK);
    EXPECT_EQ(installedFiles(firstRoot()), 50u);
    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

// A record far larger than any of ours (a sparse file of 100 GiB, no disk
// used) once ended the installer at every start. Now it takes the road of
// an unreadable one: reported at the start, and no operation replaces it.
TEST_F(InstallerE2E, AnOversizedRecordIsReportedAndNeverReplaced) {
    const std::string journal = installerFolder() + "\\" + std::string(kJournalFile);
    ASSERT_TRUE(test::makeSparseFile(journal, test::kHundredGiB));
    const std::string tooLarge = journal + ": file is larger than 1048576 bytes";
    const auto recordSize = [&] {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!GetFileAttributesExW(os::widen(journal).c_str(), GetFileExInfoStandard, &data)) return uint64_t{0};
        return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    };

    InstallerProcess p;
    ASSERT_TRUE(p.start(exe()));
    ASSERT_TRUE(p.waitForWindow());
    const std::string note = "중단된 작업의 기록을 읽을 수 없어 되돌리지 않았습니다: " + tooLarge;
    EXPECT_TRUE(contains(p.waitStatus([&](const std::string& t) { return contains(t, note); }), note));
    inspectOk(p);
    p.setChecked(kFirstInstallBox, true);
    p.setText(kTargetField, mods());
    Box refused = press(p, kInstallButton);
    EXPECT_EQ(refused.caption, "설치 실패");
    EXPECT_EQ(refused.text, "설치 실패: " + tooLarge + "\n" + shell::unreadableRecordHelp());
    InstallerProcess::answer(refused.hwnd, IDOK);
    EXPECT_EQ(recordSize(), test::kHundredGiB);
    EXPECT_FALSE(test::exists(mods() + "\\Talvrin"));
    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

}  // namespace
}  // namespace qm::e2e
