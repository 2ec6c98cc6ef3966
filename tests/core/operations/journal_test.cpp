// The operation record's file: written and read back whole, removed when
// absent as well, and read strictly, so that a damaged or foreign record is
// reported and never followed.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>

#include "core/operations/journal.h"
#include "support/install_fixture.h"
#include "support/interrupted.h"
#include "support/temp_dir.h"

namespace qm {
namespace {

using JournalFile = test::InstalledTarget;

// Each case alters one place in a record that a cut-off install really left, so the message can be
// traced to that change. A refused record is still reported as present, which tells damage from
// absence, but its fields come back empty so that no caller acts on them.
TEST_F(JournalFile, DamagedOrForeignRecordsAreReportedNeverFollowed) {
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
             // 17 is the length of the key with its quotes, the colon, the space and the value's
             // opening quote, so "at" is the first character of the folder. The replacement runs
             // up to the closing quote and leaves the rest of the record valid.
             const size_t at = t.find("\"backupFolder\": \"") + 17;
             t.replace(at, t.find('"', at) - at, "/etc");
         }, "operation record backup is outside installer backups"},
        {"climbing path", [](std::string& t) {
             // Only the first recorded path is altered; one unsafe path is enough to refuse the
             // whole record.
             t.replace(t.find("\"hd/overlays"), 12, "\"../../../../hd/overlays");
         }, "operation record names an unsafe path: ../../../../hd/overlays"},
        {"mod folder file other than modinfo.json", [](std::string& t) {
             // The 20 characters are the key with an empty list, which this install's record must
             // contain for the search to succeed.
             t.replace(t.find("\"modFolderPaths\": []"), 20, "\"modFolderPaths\": [\"../x\"]");
         }, "operation record names an unsafe path: ../x"},
    };
    for (const Case& c : cases) {
        // A fresh copy per case, so that changes do not add up.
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

// A record written under either name reads back field for field, apart from
// the other name's, and is removed by its name alone; absence is success.
TEST(JournalRecord, WrittenReadBackAndRemovedByItsName) {
    test::TempDir dir;
    const std::string installer = dir / "installer";
    test::makeDirs(installer);
    // These values satisfy the checks made on reading: the data root is absolute and inside a
    // mod's folder, as modinfo.json requires, and the backup lies under the installer's backups.
    const Journal j = startJournal(kOperationRemove, dir / "game/mods/Talvrin/Talvrin.mpq/data", dir / "installer/backups/b1",
                                   {"hd/a.json", "hd/sub/b.json"}, {"modinfo.json"});
    // No time is passed in; startJournal fills it itself.
    EXPECT_NE(j.StartedAt, "");
    ASSERT_FALSE(writeJournal(installer, j));
    JournalRead read = readJournal(installer);
    ASSERT_TRUE(read.present);
    ASSERT_FALSE(read.err) << read.err.message();
    EXPECT_TRUE(sameOperation(read.journal, j));
    // The default name and kFinishedFile are separate files, so a record under one must not show
    // up under the other.
    EXPECT_FALSE(readJournal(installer, kFinishedFile).present);

    ASSERT_FALSE(writeJournal(installer, j, kFinishedFile));
    EXPECT_TRUE(sameOperation(readJournal(installer, kFinishedFile).journal, j));
    EXPECT_FALSE(removeJournal(installer));
    // Removing the default record must leave the finished one readable, which the next line
    // checks.
    EXPECT_FALSE(readJournal(installer).present);
    EXPECT_TRUE(readJournal(installer, kFinishedFile).present);
    // The record is already gone here, and removing it again still returns no error.
    EXPECT_FALSE(removeJournal(installer));
    EXPECT_FALSE(removeJournal(installer, kFinishedFile));
    EXPECT_FALSE(readJournal(installer, kFinishedFile).present);
    // No temporary file is left beside.
    EXPECT_TRUE(test::InstallFixture::files(installer).empty());
}

// Two records are the same operation only when every field agrees.
TEST(JournalRecord, SameOperationOnlyWhenEveryFieldAgrees) {
    // Filled by position, so a field added to Journal would stay at its default here without a
    // compile error; it needs its own entry in the changes below.
    const Journal a{"install", "2026-12-19T03:00:00+09:00", "C:\\mods\\T\\T.mpq\\data", "C:\\i\\backups\\x", {"a", "b"}, {}};
    // One change per field, each as small as it can be: the time moves by a single second, and the
    // paths keep their members but swap places, because their order counts too.
    const std::function<void(Journal&)> changes[] = {
        [](Journal& j) { j.Operation = "restore"; },
        [](Journal& j) { j.StartedAt = "2026-12-19T03:00:01+09:00"; },
        [](Journal& j) { j.DataRoot += "2"; },
        [](Journal& j) { j.BackupFolder += "2"; },
        [](Journal& j) { j.Paths = {"b", "a"}; },
        [](Journal& j) { j.ModFolderPaths = {"modinfo.json"}; },
    };
    EXPECT_TRUE(sameOperation(a, a));
    for (size_t i = 0; i < std::size(changes); ++i) {
        Journal b = a;
        changes[i](b);
        EXPECT_FALSE(sameOperation(a, b)) << i;
        // Compared both ways, so that the answer cannot depend on which record comes first.
        EXPECT_FALSE(sameOperation(b, a)) << i;
    }
}

// A record naming a data root that is not absolute, or modinfo.json for a
// data root outside a mod's folder, is none of ours.
TEST(JournalRecord, ARecordOfNoDataRootOfOursIsRefused) {
    test::TempDir dir;
    const std::string installer = dir / "installer";
    test::makeDirs(installer);
    // A valid backup folder, so that the data root is the one thing left to refuse.
    const std::string backup = dir / "installer/backups/b1";
    struct Case {
        const char* name;
        Journal journal;
        const char* message;
    } cases[] = {
        {"a relative data root", startJournal(kOperationInstall, "mods/T.mpq/data", backup, {}, {}),
         "operation record dataRoot is not absolute"},
        {"modinfo.json outside a mod folder", startJournal(kOperationInstall, dir / "elsewhere", backup, {}, {"modinfo.json"}),
         "operation record names an unsafe path: modinfo.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Writing does not judge the record; the refusal comes from readJournal. The second case's
        // root is absolute and passes that check, and fails because modinfo.json is listed for a
        // folder that is not a mod's.
        ASSERT_FALSE(writeJournal(installer, c.journal));
        const JournalRead read = readJournal(installer);
        EXPECT_TRUE(read.present);
        EXPECT_TRUE(read.err.contains(c.message)) << read.err.message();
    }
}

}  // namespace
}  // namespace qm
