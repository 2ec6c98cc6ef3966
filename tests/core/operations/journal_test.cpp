// The operation record's file: written and read back whole, removed when
// absent as well, and read strictly, so that a damaged or foreign record is
// reported and never followed.
#include <gtest/gtest.h>

#include <functional>

#include "core/operations/journal.h"
#include "support/interrupted.h"
#include "support/temp_dir.h"

namespace qm {
namespace {

using JournalFile = test::InstalledTarget;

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

}  // namespace
}  // namespace qm
