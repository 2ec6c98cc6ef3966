// The record of a running operation, and the recovery of one a crash cut
// off: leftovers cleared without losing a byte, the recorded backup restored.
#include <gtest/gtest.h>

#include <chrono>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>

#include "base/path_lexical.h"
#include "core/operations/backup_store.h"
#include "core/operations/record_lifecycle.h"
#include "core/files/file_write.h"
#include "core/operations/install_execution.h"
#include "core/operations/journal.h"
#include "core/operations/recovery.h"
#include "core/operations/restore.h"
#include "core/game/target_resolution.h"
#include "platform/fault_injection.h"
#include "support/hostile_files.h"
#include "support/install_fixture.h"
#include "support/interrupted.h"
#include "support/outcome_checks.h"

namespace qm {
namespace {

using os::Op;

// Every name below folder with its size, read without opening a file: a
// sparse record of 100 GiB is listed, never read.
std::map<std::string, uintmax_t> namesAndSizes(const std::string& folder) {
    namespace fs = std::filesystem;
    std::map<std::string, uintmax_t> out;
    const fs::path top(std::u8string(reinterpret_cast<const char8_t*>(folder.data()), folder.size()));
    std::error_code ec;
    for (fs::recursive_directory_iterator it(top, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::file_status st = it->symlink_status(ec);
        const std::u8string name = it->path().lexically_relative(top).u8string();
        out[std::string(name.begin(), name.end())] = fs::is_regular_file(st) ? it->file_size(ec) : 0;
    }
    EXPECT_FALSE(ec) << ec.message();
    return out;
}

class Recovery : public ::testing::Test, public test::InstallFixture {
protected:
    void SetUp() override {
        os::fault::reset();
        root = ResolveTarget(mods(), true).value;
        ASSERT_FALSE(ExecuteInstall(installer(), plan(root, test::allShrines(true, true), true)).err);
        before = files(root);
        next = plan(root, test::allShrines(false, false));
    }
    void TearDown() override { os::fault::reset(); }

    std::string journalPath() const { return installer() + "/" + std::string(kJournalFile); }

    Journal interruptedInstall() { return test::leaveInterruptedInstall(installer(), root, next); }

    std::string root;
    test::Files before;
    InstallPlan next;
};

TEST_F(Recovery, AnInterruptedInstallIsUndoneByteForByte) {
    const Journal j = interruptedInstall();
    ASSERT_EQ(j.Operation, "install");
    ASSERT_NE(files(root), before);
    RecoveryResult r = RecoverInterrupted(installer(), j);
    ASSERT_FALSE(r.err) << r.err.message();
    EXPECT_TRUE(r.Kept.empty());
    EXPECT_EQ(files(root), before);  // no leftover either
    EXPECT_FALSE(test::exists(journalPath()));
    EXPECT_EQ(ListBackups(installer()).value.front().Folder, r.BackupFolder);  // the state undone, kept
    EXPECT_FALSE(ExecuteInstall(installer(), next).err);
}

TEST_F(Recovery, AFallbackFileWithBytesFoundNowhereElseStopsItUnchanged) {
    const Journal j = interruptedInstall();
    const std::string foreign = under(root, next.Writes[11].Rel) + ".tlv_installer_old";
    test::writeFile(foreign, "bytes no backup holds");
    const test::Files interrupted = files(root);
    RecoveryResult r = RecoverInterrupted(installer(), j);
    EXPECT_EQ(r.err.message(), "leftover fallback file holds bytes found in no backup; nothing was changed: " +
                                   cleanPath(foreign, kNativeStyle));
    ASSERT_EQ(r.Kept.size(), 1u);
    EXPECT_EQ(files(root), interrupted);
    EXPECT_TRUE(test::exists(journalPath()));
}

TEST_F(Recovery, ARecordThatDoesNotMatchItsBackupChangesNothing) {
    Journal j = interruptedInstall();
    const test::Files interrupted = files(root);
    j.Paths.pop_back();
    EXPECT_EQ(RecoverInterrupted(installer(), j).err.message(), "the recorded backup does not match the operation record");
    test::writeFile(j.BackupFolder + "/files/" + next.Writes[0].Rel, "changed copy");
    j = readJournal(installer()).journal;
    EXPECT_TRUE(RecoverInterrupted(installer(), j).err.contains("the recorded backup cannot be used: backup "));
    EXPECT_EQ(files(root), interrupted);
}

// An interrupted restore is undone from the backup it made first.
TEST_F(Recovery, AnInterruptedRestoreIsUndone) {
    const std::string first = ListBackups(installer()).value.front().Folder;
    BackupResult beforeRestore = CreateBackup(installer(), root, kKindBeforeRestore, planRels(next.Writes),
                                              {std::string("modinfo.json")});
    ASSERT_FALSE(beforeRestore.err);
    ASSERT_FALSE(writeJournal(installer(), startJournal(kOperationRestore, root, beforeRestore.Folder,
                                                         planRels(next.Writes), {"modinfo.json"})));
    // Half of the first install's backup applied: files removed, modinfo.json too.
    for (size_t i = 0; i < 25; ++i) test::removeTree(under(root, next.Writes[i].Rel));
    test::removeTree(mods() + "/Talvrin/Talvrin.mpq/modinfo.json");
    auto read = readJournal(installer());
    ASSERT_FALSE(read.err) << read.err.message();
    RecoveryResult r = RecoverInterrupted(installer(), read.journal);
    ASSERT_FALSE(r.err) << r.err.message();
    EXPECT_EQ(files(root), before);
    EXPECT_TRUE(test::exists(mods() + "/Talvrin/Talvrin.mpq/modinfo.json"));
    EXPECT_FALSE(test::exists(journalPath()));
    (void)first;
}

TEST_F(Recovery, InstallsAndRestoresLeaveNoRecordOnceEnded) {
    // The last file opened for writing is the last write's temporary file:
    // the record is there while it is written.
    os::fault::reset();
    ASSERT_FALSE(ExecuteInstall(installer(), next).err);
    const uint64_t opens = os::fault::calls(Op::OpenWrite);
    bool recordedDuringWrites = false;
    os::fault::reset();
    os::fault::beforeCall(Op::OpenWrite, opens, [&] { recordedDuringWrites = test::exists(journalPath()); });
    ASSERT_FALSE(ExecuteInstall(installer(), plan(root, test::allShrines(false, false))).err);
    EXPECT_TRUE(recordedDuringWrites);
    EXPECT_FALSE(test::exists(journalPath()));

    // A write fails after the fifty copies' renames.
    os::fault::reset();
    os::fault::failCall(Op::Rename, 50 + 3, Error::make("disk gone"));
    InstallResult failed = ExecuteInstall(installer(), plan(root, test::allShrines(true, true)));
    os::fault::reset();
    EXPECT_TRUE(failed.err.contains("rolled back")) << failed.err.message();
    EXPECT_FALSE(test::exists(journalPath()));

    RestoreResult restored = RestoreBackup(installer(), root, ListBackups(installer()).value.back().Folder);
    ASSERT_FALSE(restored.err) << restored.err.message();
    EXPECT_FALSE(test::exists(journalPath()));

    // A record that cannot be written stops the install before its first write.
    const test::Files now = files(root);
    test::makeDirs(journalPath());  // a folder where the record belongs
    InstallResult refused = ExecuteInstall(installer(), plan(root, test::allShrines(true, false)));
    EXPECT_TRUE(refused.err.contains("operation record could not be written; no files were written")) << refused.err.message();
    EXPECT_EQ(files(root), now);
}

TEST_F(Recovery, DamagedOrForeignRecordsAreReportedNeverFollowed) {
    const Journal j = interruptedInstall();
    const std::string good = test::readFile(journalPath());
    struct Case {
        const char* name;
        std::function<void(std::string&)> change;
        std::string message;
    } cases[] = {
        {"not JSON", [](std::string& t) { t = "{\"journalVersion\": 1,"; }, "unexpected end of JSON input"},
        {"later version", [](std::string& t) { t.replace(t.find("\"journalVersion\": 1"), 19, "\"journalVersion\": 2"); },
         "operation record version is not supported"},
        {"other installer", [](std::string& t) { t.replace(t.find("installer.v1"), 12, "installer.v9"); },
         "operation record is of another installer"},
        {"unknown operation", [](std::string& t) { t.replace(t.find("\"install\""), 9, "\"delete\""); },
         "operation record names an unknown operation: delete"},
        {"missing field", [](std::string& t) { t.replace(t.find("\"startedAt\""), 11, "\"startedOn\""); },
         "operation record field \"startedAt\" is missing or not text"},
        {"backup elsewhere", [](std::string& t) {
             const size_t at = t.find("\"backupFolder\": \"") + 17;
             t.replace(at, t.find('"', at) - at, "/etc");
         }, "operation record backup is outside installer backups"},
        {"climbing path", [](std::string& t) {
             t.replace(t.find("\"hd/overlays"), 12, "\"../../../../hd/overlays");
         }, "operation record names an unsafe path: ../../../../hd/overlays"},
        {"mod folder file other than modinfo.json", [](std::string& t) {
             t.replace(t.find("\"modFolderPaths\": []"), 20, "\"modFolderPaths\": [\"../x\"]");
         }, "operation record names an unsafe path: ../x"},
    };
    for (const Case& c : cases) {
        std::string text = good;
        c.change(text);
        test::writeFile(journalPath(), text);
        JournalRead read = readJournal(installer());
        EXPECT_TRUE(read.present) << c.name;
        EXPECT_TRUE(read.err.contains(c.message)) << c.name << ": " << read.err.message();
        EXPECT_EQ(read.journal.DataRoot, "") << c.name;
    }
    test::removeTree(journalPath());
    EXPECT_FALSE(readJournal(installer()).present);
    (void)j;
}

// A record far larger than any of ours (a sparse file of 100 GiB, no disk
// used) takes the road of an unreadable one: the next start's reading
// reports it with its name and never reads it, and nothing is replaced.
TEST_F(Recovery, ARecordLargerThanItsLimitIsReportedNeverReplaced) {
    (void)interruptedInstall();
    const test::Files target = files(root);
    ASSERT_TRUE(test::makeSparseFile(journalPath(), test::kHundredGiB));
    const auto folder = namesAndSizes(installer());
    ASSERT_EQ(folder.at(std::string(kJournalFile)), test::kHundredGiB);

    const JournalRead found = readInterrupted(installer());
    EXPECT_TRUE(found.present);
    EXPECT_TRUE(found.err.contains(std::string(kJournalFile) + ": file is larger than 1048576 bytes")) << found.err.message();
    EXPECT_EQ(found.journal.DataRoot, "");
    EXPECT_EQ(namesAndSizes(installer()), folder);
    EXPECT_EQ(files(root), target);
}

#ifndef _WIN32
// A FIFO for the record would hold the start at its open for ever.
TEST_F(Recovery, AFifoForTheRecordIsReportedWithoutWaiting) {
    (void)interruptedInstall();
    test::removeTree(journalPath());
    ASSERT_TRUE(test::makeFifo(journalPath()));
    const auto folder = namesAndSizes(installer());
    JournalRead found;
    EXPECT_TRUE(test::returnsWithoutAWriter(journalPath(), [&] { found = readInterrupted(installer()); }));
    EXPECT_TRUE(found.present);
    EXPECT_TRUE(found.err.contains(std::string(kJournalFile) + ": not a regular file")) << found.err.message();
    EXPECT_EQ(namesAndSizes(installer()), folder);
}
#endif

// A finished mark far larger than any of ours is no mark of this record: it
// is removed as a stale one, unread, and the record is offered as before.
TEST_F(Recovery, AFinishedMarkLargerThanItsLimitIsStaleAndTheRecordKept) {
    const Journal interrupted = interruptedInstall();
    const std::string mark = installer() + "/" + std::string(kFinishedFile);
    ASSERT_TRUE(test::makeSparseFile(mark, test::kHundredGiB));
    const JournalRead found = readInterrupted(installer());
    EXPECT_FALSE(found.err) << found.err.message();
    EXPECT_TRUE(found.present);
    EXPECT_TRUE(sameOperation(found.journal, interrupted));
    EXPECT_FALSE(test::exists(mark));
}

// A success whose last removals fail (a scanner that holds every file past
// the retries) leaves no trap: the record stays marked finished, the next
// start clears it and the fallback files, and no undo is ever offered.
TEST_F(Recovery, ASuccessWhoseRemovalsFailIsClearedAtTheNextStart) {
    const auto toNext = [&] { return ExecuteInstall(installer(), plan(root, test::allShrines(false, false))); };
    const InstallResult installed = toNext();
    ASSERT_FALSE(installed.err) << installed.err.message();
    const test::Files afterNext = files(root);
    struct Case {
        const char* name;
        std::function<std::vector<std::string>()> run;  // the operation's LeftBehind
        test::Files after;
    } cases[] = {
        {"install",
         [&] {
             InstallResult r = ExecuteInstall(installer(), plan(root, test::allShrines(true, true)));
             EXPECT_FALSE(r.err) << r.err.message();
             return r.LeftBehind;
         },
         before},
        {"restore",
         [&] {
             RestoreResult r = RestoreBackup(installer(), root, installed.BackupFolder);
             EXPECT_FALSE(r.err) << r.err.message();
             return r.LeftBehind;
         },
         before},
    };
    for (const Case& c : cases) {
        // Put the state the operation starts from in place: the state after next.
        const InstallResult setUp = toNext();
        ASSERT_FALSE(setUp.err) << c.name << ": " << setUp.err.message();
        ASSERT_EQ(files(root), afterNext) << c.name;
        os::fault::reset();
        // Every removal after the backup's own one fails.
        os::fault::failCall(Op::Remove, 2, Error::system(ErrorKind::Held, "remove: held", 32), true);
        // Held past the retries, without waiting them out at every removal.
        os::fault::shortenHoldRetries(std::chrono::milliseconds(0));
        const std::vector<std::string> left = c.run();
        os::fault::reset();
        EXPECT_FALSE(left.empty()) << c.name;
        EXPECT_TRUE(test::exists(journalPath())) << c.name;
        EXPECT_TRUE(test::exists(installer() + "/" + std::string(kFinishedFile))) << c.name;
        std::vector<std::string> leftovers;
        EXPECT_EQ(test::withoutLeftovers(files(root), &leftovers), c.after) << c.name;
        EXPECT_FALSE(leftovers.empty()) << c.name;

        // The next start.
        EXPECT_FALSE(settleFinishedOperation(installer())) << c.name;
        EXPECT_FALSE(readJournal(installer()).present) << c.name;
        EXPECT_FALSE(test::exists(installer() + "/" + std::string(kFinishedFile))) << c.name;
        EXPECT_EQ(files(root), c.after) << c.name;
    }
}

// A write whose fallback file outlives it still succeeds; the operation that
// made it removes the file when it closes, or, when it cannot, the window's
// look for an interrupted operation before the next one does. Either way the
// next install is never blocked by a leftover of a success.
TEST_F(Recovery, AFallbackFileOutlivingItsWriteNeverBlocksTheNextInstall) {
    struct Case {
        const char* name;
        bool persistent;  // every later removal fails too, at the close as well
    } cases[] = {
        {"removed when the operation closes", false},
        {"cleared before the next install", true},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(ExecuteInstall(installer(), plan(root, test::allShrines(true, true))).err) << c.name;
        ASSERT_EQ(files(root), before) << c.name;
        os::fault::reset();
        // The backup removes one file of its own; the next removal is that
        // of a write's fallback file.
        const InstallPlan toNext = plan(root, test::allShrines(false, false));
        size_t fallbacksThen = 0;  // looked at by name: the other writes go on meanwhile
        os::fault::beforeCall(Op::Remove, 2, [&] {
            for (const WriteOp& w : toNext.Writes) fallbacksThen += test::exists(under(root, w.Rel) + ".tlv_installer_old");
        });
        os::fault::failCall(Op::Remove, 2, Error::system(ErrorKind::Held, "remove: held", 32), c.persistent);
        // The fallback file's removal held past its retries, without waiting them out.
        os::fault::shortenHoldRetries(std::chrono::milliseconds(0));
        const InstallResult r = ExecuteInstall(installer(), toNext);
        const uint64_t failed = os::fault::injected();
        os::fault::reset();
        ASSERT_FALSE(r.err) << c.name << ": " << r.err.message();
        EXPECT_GT(fallbacksThen, 0u) << c.name;
        EXPECT_GE(failed, 1u) << c.name;
        std::vector<std::string> leftovers;
        (void)test::withoutLeftovers(files(root), &leftovers);
        EXPECT_EQ(r.LeftBehind.empty(), !c.persistent) << c.name;
        EXPECT_EQ(leftovers.empty(), !c.persistent) << c.name;

        // What the window does before any operation, then the next install.
        const JournalRead found = readInterrupted(installer());
        EXPECT_FALSE(found.present) << c.name;
        EXPECT_FALSE(found.err) << c.name << ": " << found.err.message();
        EXPECT_FALSE(test::exists(journalPath())) << c.name;
        const InstallResult again = ExecuteInstall(installer(), plan(root, test::allShrines(true, true)));
        EXPECT_FALSE(again.err) << c.name << ": " << again.err.message();
        EXPECT_TRUE(again.LeftBehind.empty()) << c.name;
        EXPECT_EQ(files(root), before) << c.name;  // no leftover either
    }
}

// Writing the record can fail after the record reached the disk (its rename
// done, then an error): the operation stops before any write, and a record
// left in place would offer to undo what never happened.
TEST_F(Recovery, ARecordReportedUnwrittenIsNeverLeftBehind) {
    const BackupManifest firstBackup = ListBackups(installer()).value.front().Manifest;
    struct Case {
        const char* name;
        std::vector<std::string> backedUp, modFolderBackedUp;  // by the backup the operation makes first
        std::function<Error()> run;
    } cases[] = {
        {"install", planRels(next.Writes), planRels(next.ModFolderWrites),
         [&] { return ExecuteInstall(installer(), next).err; }},
        {"restore", entryPaths(firstBackup.Entries), entryPaths(firstBackup.ModFolderEntries),
         [&] { return RestoreBackup(installer(), root, ListBackups(installer()).value.back().Folder).err; }},
    };
    for (const Case& c : cases) {
        // The record's rename is the first after those of that backup.
        os::fault::reset();
        ASSERT_FALSE(CreateBackup(installer(), root, kKindBeforeInstall, c.backedUp, c.modFolderBackedUp).err) << c.name;
        const uint64_t backupRenames = os::fault::calls(Op::Rename);
        os::fault::reset();
        os::fault::failAfterEffect(Op::Rename, backupRenames + 1, Error::make("injected"));
        const Error e = c.run();
        os::fault::reset();
        EXPECT_EQ(e.message(), "operation record could not be written; no files were written: injected") << c.name;
        EXPECT_FALSE(readJournal(installer()).present) << c.name;
        EXPECT_EQ(files(root), before) << c.name;
    }
}

// A mark that belongs to no record, or to another operation's, is removed
// and the record, if any, is left to be offered.
TEST_F(Recovery, AStaleFinishedMarkIsRemovedAndTheRecordKept) {
    const Journal interrupted = interruptedInstall();
    Journal other = interrupted;
    other.StartedAt = "2026-01-01T00:00:00Z";
    ASSERT_FALSE(writeJournal(installer(), other, kFinishedFile));
    EXPECT_FALSE(settleFinishedOperation(installer()));
    EXPECT_FALSE(test::exists(installer() + "/" + std::string(kFinishedFile)));
    JournalRead kept = readJournal(installer());
    EXPECT_TRUE(kept.present);
    EXPECT_TRUE(sameOperation(kept.journal, interrupted));
}

// Settling a finished operation's record takes a while (every backup is
// listed and checked); an operation that starts meanwhile writes a record of
// its own, which the settling must leave as it found it.
TEST_F(Recovery, SettlingNeverRemovesTheRecordOfAnOperationStartedMeanwhile) {
    const Journal finished = interruptedInstall();
    ASSERT_FALSE(writeJournal(installer(), finished, kFinishedFile));
    Journal started = finished;
    started.StartedAt = "2026-12-18T10:00:00+09:00";
    // The backups are listed once the record and the mark have been read.
    os::fault::reset();
    os::fault::beforeCall(Op::ListDir, 1, [&] { ASSERT_FALSE(writeJournal(installer(), started)); });
    EXPECT_FALSE(settleFinishedOperation(installer()));
    os::fault::reset();
    JournalRead kept = readJournal(installer());
    ASSERT_TRUE(kept.present);
    EXPECT_TRUE(sameOperation(kept.journal, started));
    EXPECT_FALSE(test::exists(installer() + "/" + std::string(kFinishedFile)));
}

// A fallback file that an earlier failure left may hold the only copy of
// its bytes. An operation that leaves its path as it was removes it only
// when its bytes are kept elsewhere; these are not.
TEST_F(Recovery, AFallbackFileBesideAPathLeftAsItWasIsRemovedOnlyWhenJudged) {
    const InstallResult second = ExecuteInstall(installer(), next);
    ASSERT_FALSE(second.err) << second.err.message();
    // The marker files are the same before and after the second install: the
    // restore of its backup leaves them as they are.
    const std::string marker = under(root, markerTextureRel(markerNames[0]));
    const std::string fallback = marker + ".tlv_installer_old";
    test::writeFile(fallback, "bytes no backup and no file beside holds");
    RestoreResult restored = RestoreBackup(installer(), root, second.BackupFolder);
    ASSERT_FALSE(restored.err) << restored.err.message();
    EXPECT_EQ(test::readFile(fallback), "bytes no backup and no file beside holds");
    EXPECT_TRUE(restored.LeftBehind.empty());
    EXPECT_FALSE(readJournal(installer()).present);
}

}  // namespace
}  // namespace qm
