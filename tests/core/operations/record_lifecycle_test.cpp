// The life of the operation record: there while an operation writes, gone
// once it ended, never left for an operation that wrote nothing, a finished
// operation's record settled at the next start, and a record too large or no
// file at all reported without being read.
#include <gtest/gtest.h>

#include <chrono>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>

#include "core/operations/backup_store.h"
#include "core/operations/install_execution.h"
#include "core/operations/journal.h"
#include "core/operations/record_lifecycle.h"
#include "core/operations/restore.h"
#include "platform/fault_injection.h"
#include "support/hostile_files.h"
#include "support/interrupted.h"
#include "support/outcome_checks.h"

namespace qm {
namespace {

using os::Op;
using RecordLifecycle = test::InstalledTarget;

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

TEST_F(RecordLifecycle, InstallsAndRestoresLeaveNoRecordOnceEnded) {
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

    RestoreResult restored = RestoreBackup(installer(), root, ListBackups(installer()).value().back().Folder);
    ASSERT_FALSE(restored.err) << restored.err.message();
    EXPECT_FALSE(test::exists(journalPath()));

    // A record that cannot be written stops the install before its first write.
    const test::Files now = files(root);
    test::makeDirs(journalPath());  // a folder where the record belongs
    InstallResult refused = ExecuteInstall(installer(), plan(root, test::allShrines(true, false)));
    EXPECT_TRUE(refused.err.contains("operation record could not be written; no files were written")) << refused.err.message();
    EXPECT_EQ(files(root), now);
}

// A record far larger than any of ours (a sparse file of 100 GiB, no disk
// used) takes the road of an unreadable one: the next start's reading
// reports it with its name and never reads it, and nothing is replaced.
TEST_F(RecordLifecycle, ARecordLargerThanItsLimitIsReportedNeverReplaced) {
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
TEST_F(RecordLifecycle, AFifoForTheRecordIsReportedWithoutWaiting) {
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
TEST_F(RecordLifecycle, AFinishedMarkLargerThanItsLimitIsStaleAndTheRecordKept) {
    const Journal interrupted = interruptedInstall();
    const std::string mark = installer() + "/" + std::string(kFinishedFile);
    ASSERT_TRUE(test::makeSparseFile(mark, test::kHundredGiB));
    const JournalRead found = readInterrupted(installer());
    EXPECT_FALSE(found.err) << found.err.message();
    EXPECT_TRUE(found.present);
    EXPECT_TRUE(sameOperation(found.journal, interrupted));
    EXPECT_FALSE(test::exists(mark));
}

// The window's look at the record reads and never settles: an interrupted
// record is found, one beside its own finished mark is not, a damaged one
// says why, and the installer folder is as it was in every case.
TEST_F(RecordLifecycle, APeekFindsTheInterruptedRecordAndChangesNothing) {
    EXPECT_FALSE(peekInterrupted(installer()).present);
    const Journal interrupted = interruptedInstall();
    const std::string mark = installer() + "/" + std::string(kFinishedFile);
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool present;
        bool damaged;
    } cases[] = {
        {"interrupted", [] {}, true, false},
        {"beside its finished mark", [&] { ASSERT_FALSE(writeJournal(installer(), interrupted, kFinishedFile)); }, false, false},
        {"damaged", [&] { test::removeTree(mark); test::writeFile(journalPath(), "{\"journalVersion\": 1"); }, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        const auto folder = namesAndSizes(installer());
        const JournalRead found = peekInterrupted(installer());
        EXPECT_EQ(found.present, c.present);
        EXPECT_EQ(static_cast<bool>(found.err), c.damaged) << found.err.message();
        if (!c.damaged && c.present) {
            EXPECT_TRUE(sameOperation(found.journal, interrupted));
        }
        EXPECT_EQ(namesAndSizes(installer()), folder);
    }
}

// A success whose last removals fail (a scanner that holds every file past
// the retries) leaves no trap: the record stays marked finished, the next
// start clears it and the fallback files, and no undo is ever offered.
TEST_F(RecordLifecycle, ASuccessWhoseRemovalsFailIsClearedAtTheNextStart) {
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

// Writing the record can fail after the record reached the disk (its rename
// done, then an error): the operation stops before any write, and a record
// left in place would offer to undo what never happened.
TEST_F(RecordLifecycle, ARecordReportedUnwrittenIsNeverLeftBehind) {
    const BackupManifest firstBackup = ListBackups(installer()).value().front().Manifest;
    // Chosen before the calls are counted: a listing writes its index of checked copies.
    const std::string oldest = ListBackups(installer()).value().back().Folder;
    struct Case {
        const char* name;
        std::vector<std::string> backedUp, modFolderBackedUp;  // by the backup the operation makes first
        std::function<Error()> run;
    } cases[] = {
        {"install", planRels(next.Writes), planRels(next.ModFolderWrites),
         [&] { return ExecuteInstall(installer(), next).err; }},
        {"restore", entryPaths(firstBackup.Entries), entryPaths(firstBackup.ModFolderEntries),
         [&] { return RestoreBackup(installer(), root, oldest).err; }},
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
TEST_F(RecordLifecycle, AStaleFinishedMarkIsRemovedAndTheRecordKept) {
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
TEST_F(RecordLifecycle, SettlingNeverRemovesTheRecordOfAnOperationStartedMeanwhile) {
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
// Opened, the record is what the next start reads as interrupted; closed
// after a success, it is gone with the operation's fallback files, and no
// mark of a finished operation is left.
TEST_F(RecordLifecycle, OpenedThenClosedLeavesNothingBehind) {
    const Journal j = interruptedInstall();
    ASSERT_FALSE(removeJournal(installer()));
    ASSERT_FALSE(openOperationRecord(installer(), j));
    const JournalRead open = readInterrupted(installer());
    ASSERT_TRUE(open.present);
    EXPECT_TRUE(sameOperation(open.journal, j));
    // The cut-off install's own fallback file holds bytes its backup keeps.
    const std::vector<std::string> left = closeFinishedOperation(installer(), j);
    EXPECT_TRUE(left.empty());
    EXPECT_FALSE(readJournal(installer()).present);
    EXPECT_FALSE(readJournal(installer(), kFinishedFile).present);
    EXPECT_FALSE(readInterrupted(installer()).present);
    std::vector<std::string> leftovers;
    (void)test::withoutLeftovers(files(root), &leftovers);
    EXPECT_EQ(leftovers.size(), 1u);  // the half-written temporary file is no fallback file: the next write replaces it
}

}  // namespace
}  // namespace qm
