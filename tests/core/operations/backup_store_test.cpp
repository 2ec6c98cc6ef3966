/*
 * Checks the life of a backup on real files in a temporary folder. CreateBackup copies the named
 * files under root/backups and writes a manifest, ListBackups returns the backups that pass
 * validation, readValidateManifest says why one does not, and rollbackManifest puts the recorded
 * state back. A backup counts once its complete marker is there, so a failure on the way leaves a
 * folder that is not listed. Several tests make a good backup, damage one part and check that it
 * is refused without hiding the others.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "base/path_lexical.h"
#include "core/app_info.h"
#include "core/operations/backup_store.h"
#include "core/files/fingerprint.h"
#include "core/files/paths.h"
#include "platform/fault_injection.h"
#include "support/hostile_files.h"
#include "support/temp_dir.h"

namespace qm {
namespace {

// gtest builds a new fixture for each test, so each has its own temporary folder. The installer's
// root and the game's data lie apart in it, which keeps the backups out of the data they copy.
class Backups : public ::testing::Test {
protected:
    std::string root() const { return dir / "installer"; }
    std::string data() const { return dir / "game/mods/m/m.mpq/data"; }
    std::string target(std::string_view rel) const { return cleanPath(data() + "/" + std::string(rel), kNativeStyle); }
    test::TempDir dir;
};

TEST_F(Backups, CreateRecordsExistingAndMissingFilesAndIsListed) {
    test::writeFile(target("hd/a.json"), "aaa");
    test::writeFile(target("hd/sub/b.bin"), std::string("\0b", 2));
    // The first path comes with a backslash and is recorded with a slash. A missing file is no
    // error: its entry has Existed false, which tells a rollback to delete a file found there
    // later.
    BackupResult b = CreateBackup(root(), data(), kKindBeforeInstall, {"hd\\a.json", "hd/sub/b.bin", "hd/missing.json"});
    ASSERT_FALSE(b.err) << b.err.message();
    const std::string name = b.Folder.substr(b.Folder.find_last_of("\\/") + 1);
    EXPECT_EQ(b.Folder, cleanPath(root() + "/backups/" + name, kNativeStyle));
    // 20261217_013512.123456789_BeforeInstall
    ASSERT_EQ(name.size(), 8 + 1 + 6 + 1 + 9 + 1 + 13u) << name;
    // The date, an underscore and the time take 8 + 1 + 6 = 15 characters, so the dot is at 15 and
    // the nine digits after it end before 25.
    EXPECT_EQ(name.substr(15, 1), ".");
    EXPECT_EQ(name.substr(25), "_BeforeInstall");

    const BackupManifest& m = b.Manifest;
    EXPECT_EQ(m.Version, 1);
    EXPECT_EQ(m.InstallerFamilyID, "talvrin.quillmere.data.installer.v1");
    EXPECT_EQ(m.App, "Quillmere Installer");
    EXPECT_EQ(m.ModName, "Talvrin - Quillmere");
    EXPECT_EQ(m.DataRoot, data());
    EXPECT_EQ(m.TargetMode, "mod");
    EXPECT_TRUE(m.NeverDeleteAutomatically);
    ASSERT_EQ(m.Entries.size(), 3u);
    EXPECT_EQ(m.Entries[0].Path, "hd/a.json");
    EXPECT_TRUE(m.Entries[0].Existed);
    EXPECT_EQ(m.Entries[0].Size, 3);
    EXPECT_EQ(m.Entries[0].SHA256, hashBytes("aaa"));
    EXPECT_EQ(m.Entries[2].Path, "hd/missing.json");
    EXPECT_FALSE(m.Entries[2].Existed);
    EXPECT_EQ(m.Entries[2].Size, 0);
    EXPECT_EQ(m.Entries[2].SHA256, "");

    // A copy keeps its relative path below files; the missing file leaves no copy, only its entry.
    EXPECT_EQ(test::readFile(b.Folder + "/files/hd/sub/b.bin"), std::string("\0b", 2));
    EXPECT_FALSE(test::exists(b.Folder + "/files/hd/missing.json"));
    // One marker is left at the end: the incomplete one must be gone when the complete one stands.
    EXPECT_EQ(test::readFile(b.Folder + "/BACKUP_COMPLETE.txt"), "complete\n");
    EXPECT_FALSE(test::exists(b.Folder + "/BACKUP_INCOMPLETE.txt"));
    const std::string manifest = test::readFile(b.Folder + "/manifest.json");
    const char* order[] = {"\"version\": 1,", "installerFamilyId", "\"app\"", "appVersion", "modName", "modVersion",
                           "\"kind\": \"BeforeInstall\"", "createdAt", "dataRoot", "\"targetMode\": \"mod\"",
                           "\"neverDeleteAutomatically\": true", "\"entries\": [", "\"path\": \"hd/a.json\"",
                           "\"existed\": true", "\"size\": 3", "\"sha256\""};
    // Searching from the last position on checks the order as well as the presence of the keys.
    size_t at = 0;
    for (const char* key : order) {
        const size_t found = manifest.find(key, at);
        ASSERT_NE(found, std::string::npos) << key << " in\n" << manifest;
        at = found;
    }
    EXPECT_EQ(manifest.back(), '\n');

    auto listed = ListBackups(root());
    ASSERT_FALSE(listed.error());
    ASSERT_EQ(listed.value().size(), 1u);
    EXPECT_EQ(listed.value()[0].Folder, b.Folder);
    EXPECT_EQ(listed.value()[0].Label, name + " | BeforeInstall | " + m.CreatedAt);
}

TEST_F(Backups, CreatedAtIsRfc3339LocalTime) {
    BackupResult b = CreateBackup(root(), data(), kKindBeforeRestore, {});
    ASSERT_FALSE(b.err);
    const std::string& t = b.Manifest.CreatedAt;
    // The shortest form, such as 2026-12-17T02:00:00Z, has 20 characters, so this check guards the
    // fixed positions below. Position 19 follows the seconds and may start a fraction or an
    // offset; an offset such as +09:00 has its colon third from the end.
    ASSERT_GE(t.size(), 20u) << t;
    EXPECT_EQ(t[4], '-');
    EXPECT_EQ(t[10], 'T');
    EXPECT_EQ(t[19] == 'Z' || t[19] == '.' || t[19] == '+' || t[19] == '-', true) << t;
    EXPECT_TRUE(t.back() == 'Z' || t[t.size() - 3] == ':') << t;
    // An empty list is a complete, listable backup whose entries are null.
    EXPECT_NE(test::readFile(b.Folder + "/manifest.json").find("\"entries\": null\n}\n"), std::string::npos);
    auto listed = ListBackups(root());
    ASSERT_EQ(listed.value().size(), 1u);
    // With no entries a rollback has nothing to do and succeeds.
    EXPECT_FALSE(rollbackManifest(b.Folder, b.Manifest, data()));
}

TEST_F(Backups, FolderInAFilesPlaceStopsTheBackupUnlisted) {
    // Makes hd/a.json itself a folder. The backup stops, but Folder is still filled in, so the
    // caller can find the remains, and the incomplete marker stays in them.
    test::makeDirs(target("hd/a.json"));
    BackupResult b = CreateBackup(root(), data(), kKindBeforeInstall, {"hd/a.json"});
    EXPECT_EQ(b.err.message(), "cannot backup non-file: hd/a.json");
    EXPECT_NE(b.Folder, "");
    EXPECT_TRUE(test::exists(b.Folder + "/BACKUP_INCOMPLETE.txt"));
    EXPECT_TRUE(ListBackups(root()).value().empty());
}

TEST_F(Backups, FailedFingerprintOfTheCopyStopsTheBackup) {
    test::writeFile(target("hd/a.json"), "aaa");
    // Opens for reading: the copy's source, its re-read, then the fingerprint of the copy.
    os::fault::reset();
    // The number 3 rests on the order of opens named above: a change in how the copy reads its
    // files moves the fingerprint to another count.
    os::fault::failCall(os::Op::OpenRead, 3, Error::make("injected read failure"));
    BackupResult b = CreateBackup(root(), data(), kKindBeforeInstall, {"hd/a.json"});
    // Cleared before the checks, since ListBackups reads files as well and must run without the
    // injected failure.
    os::fault::reset();
    EXPECT_EQ(b.err.message(), "injected read failure");
    EXPECT_NE(b.Folder, "");
    EXPECT_TRUE(ListBackups(root()).value().empty());
}

TEST_F(Backups, ListingIsNewestFirstAndSkipsWhatIsNotABackup) {
    EXPECT_TRUE(ListBackups(root()).value().empty());  // no backups folder at all
    EXPECT_FALSE(ListBackups(root()).error());
    BackupResult first = CreateBackup(root(), data(), kKindBeforeInstall, {});
    BackupResult second = CreateBackup(root(), data(), kKindBeforeRestore, {});
    ASSERT_FALSE(first.err);
    ASSERT_FALSE(second.err);
    // Neither a plain file nor a folder without a manifest makes the listing fail; both are passed
    // over.
    test::writeFile(root() + "/backups/stray.txt", "not a folder");
    test::makeDirs(root() + "/backups/empty_folder");
    auto listed = ListBackups(root());
    ASSERT_FALSE(listed.error());
    ASSERT_EQ(listed.value().size(), 2u);
    EXPECT_EQ(listed.value()[0].Folder, second.Folder);
    EXPECT_EQ(listed.value()[1].Folder, first.Folder);
}

// A laptop carried across time zones writes times under different offsets:
// newest first is by the instant, not by the text.
TEST_F(Backups, ListingIsNewestFirstByInstantAcrossUtcOffsets) {
    // Sorted by text, newest first would be made[0], made[3], made[1], made[2], since 10:00 is
    // above 09:30, 03:00 and 02:00. By instant it is made[2], made[1], made[0], made[3]. The two
    // that fall on 02:00 UTC also cover a tie.
    struct Made {
        std::string createdAt;
        std::string folder;
    } made[] = {{"2026-12-17T10:00:00+09:00", ""}, {"2026-12-17T03:00:00+01:00", ""}, {"2026-12-17T02:00:00Z", ""},
                {"2026-12-17T09:30:00.5+09:00", ""}};
    for (Made& m : made) {
        BackupResult b = CreateBackup(root(), data(), kKindBeforeInstall, {});
        ASSERT_FALSE(b.err) << b.err.message();
        m.folder = b.Folder;
        const std::string manifest = b.Folder + "/manifest.json";
        std::string text = test::readFile(manifest);
        const size_t at = text.find(b.Manifest.CreatedAt);
        ASSERT_NE(at, std::string::npos);
        // The time is replaced in the file and not in the result, because the listing reads
        // manifests from disk. The folders keep the names they got in the order of making, which
        // settles the tie.
        test::writeFile(manifest, text.replace(at, b.Manifest.CreatedAt.size(), m.createdAt));
    }
    auto listed = ListBackups(root());
    ASSERT_FALSE(listed.error()) << listed.error().message();
    ASSERT_EQ(listed.value().size(), 4u);
    // In UTC: made[1] and made[2] 02:00 (the later folder first), made[0] 01:00, made[3] 00:30:00.5.
    EXPECT_EQ(listed.value()[0].Folder, made[2].folder);
    EXPECT_EQ(listed.value()[1].Folder, made[1].folder);
    EXPECT_EQ(listed.value()[2].Folder, made[0].folder);
    EXPECT_EQ(listed.value()[3].Folder, made[3].folder);
}

// Rewrites one backup's manifest text or files, then expects validation to refuse it.
TEST_F(Backups, InvalidBackupsAreRefusedAndNeverListed) {
    test::writeFile(target("hd/a.json"), "aaa");
    test::writeFile(target("hd/b.json"), "bbb");
    // A change gets the backup's folder and the manifest text, which the loop writes back; a case
    // that damages files leaves the text alone. The counts are the lengths of the text found, such
    // as 12 for installer.v1. A backslash is doubled in the manifest to stay legal JSON, or the
    // case would fail in the parser and not for its path. BBB for bbb keeps the size at 3, so that
    // the hash has to notice, while bb already differs in size.
    struct Case {
        const char* name;
        std::function<void(const std::string& folder, std::string& manifest)> change;
        std::string message;
    } cases[] = {
        {"no complete marker", [](const std::string& f, std::string&) { test::removeTree(f + "/BACKUP_COMPLETE.txt"); },
         "backup complete marker missing"},
        {"other family",
         [](const std::string&, std::string& m) { m.replace(m.find("installer.v1"), 12, "installer.v2"); },
         "installer family mismatch"},
        {"family missing",
         [](const std::string&, std::string& m) { m.replace(m.find("\"installerFamilyId\""), 19, "\"unknownKey\""); },
         "installer family mismatch"},
        {"relative dataRoot",
         [](const std::string&, std::string& m) {
             // The key, colon, blank and opening quote take 13 characters, so the value starts at
             // this position and ends before the next quote.
             const size_t at = m.find("\"dataRoot\": \"") + 13;
             m.replace(at, m.find('"', at) - at, "game/mods/m/m.mpq/data");
         },
         "manifest dataRoot is not absolute"},
        {"unknown targetMode", [](const std::string&, std::string& m) { m.replace(m.find("\"mod\""), 5, "\"folder\""); },
         "unsupported targetMode"},
        {"targetMode Mod", [](const std::string&, std::string& m) { m.replace(m.find("\"mod\""), 5, "\"Mod\""); },
         "unsupported targetMode"},
        {"dot dot", [](const std::string&, std::string& m) { m.replace(m.find("hd/a.json"), 9, "hd/../a.json"); },
         "unsafe manifest path"},
        {"climbs to win.ini",
         [](const std::string&, std::string& m) { m.replace(m.find("hd/a.json"), 9, "..\\\\..\\\\Windows\\\\win.ini"); },
         "unsafe manifest path"},
        {"names win.ini absolutely",
         [](const std::string&, std::string& m) { m.replace(m.find("hd/a.json"), 9, "C:\\\\Windows\\\\win.ini"); },
         "unsafe manifest path"},
        {"leading blank", [](const std::string&, std::string& m) { m.replace(m.find("hd/a.json"), 9, " hd/a.json"); },
         "unsafe manifest path"},
        {"doubled separator", [](const std::string&, std::string& m) { m.replace(m.find("hd/a.json"), 9, "hd//a.json"); },
         "unsafe manifest path"},
        {"dot part", [](const std::string&, std::string& m) { m.replace(m.find("hd/a.json"), 9, "./hd/a.json"); },
         "unsafe manifest path"},
        {"duplicate", [](const std::string&, std::string& m) { m.replace(m.find("hd/b.json"), 9, "hd/a.json"); },
         "duplicate manifest path"},
        {"duplicate by separator",
         [](const std::string&, std::string& m) { m.replace(m.find("hd/b.json"), 9, "hd\\\\a.json"); },
         "duplicate manifest path"},
        {"copy bytes changed", [](const std::string& f, std::string&) { test::writeFile(f + "/files/hd/b.json", "BBB"); },
         "backup hash mismatch: hd/b.json"},
        {"copy size changed", [](const std::string& f, std::string&) { test::writeFile(f + "/files/hd/b.json", "bb"); },
         "backup file invalid: hd/b.json"},
        {"copy removed", [](const std::string& f, std::string&) { test::removeTree(f + "/files/hd/a.json"); },
         "backup file invalid: hd/a.json"},
        {"wrong type", [](const std::string&, std::string& m) { m.replace(m.find("\"size\": 3"), 9, "\"size\": \"3\""); },
         "cannot decode manifest field \"size\": expected an integer"},
        {"not json", [](const std::string&, std::string& m) { m.insert(0, "// comment\n"); }, "invalid character '/'"},
    };
    for (const Case& c : cases) {
        // A fresh root leaves this case's backup as the sole candidate, so an empty listing means
        // that it was refused.
        test::removeTree(root());
        BackupResult b = CreateBackup(root(), data(), kKindBeforeInstall, {"hd/a.json", "hd/b.json"});
        ASSERT_FALSE(b.err) << b.err.message();
        std::string manifest = test::readFile(b.Folder + "/manifest.json");
        c.change(b.Folder, manifest);
        test::writeFile(b.Folder + "/manifest.json", manifest);
        // Manifests are read as strict JSON: the comment in the last case is refused, though
        // parseJSONBytes accepts comments.
        auto r = readValidateManifest(b.Folder, true);
        // The start of the message is compared, which leaves room for details after it. A manifest
        // that was accepted has no such message and fails here too.
        EXPECT_EQ(r.error().message().substr(0, c.message.size()), c.message) << c.name << ": " << r.error().message();
        EXPECT_TRUE(ListBackups(root()).value().empty()) << c.name;
    }
}

// A manifest far larger than any of ours (a sparse file of 100 GiB, no disk
// used) is never read: its backup is passed over like any invalid one, and
// the others are listed.
TEST_F(Backups, AManifestLargerThanItsLimitSkipsOnlyItsBackup) {
    test::writeFile(target("hd/a.json"), "aaa");
    // The damaged backup is the second of three, so the listing has to go on past it to return
    // both of its neighbours.
    BackupResult first = CreateBackup(root(), data(), kKindBeforeInstall, {"hd/a.json"});
    BackupResult second = CreateBackup(root(), data(), kKindBeforeRestore, {"hd/a.json"});
    BackupResult third = CreateBackup(root(), data(), kKindBeforeRemove, {"hd/a.json"});
    ASSERT_FALSE(first.err || second.err || third.err);
    const std::string manifest = second.Folder + "/" + std::string(kManifestFile);
    ASSERT_TRUE(test::makeSparseFile(manifest, test::kHundredGiB));

    auto r = readValidateManifest(second.Folder, true);
    EXPECT_TRUE(r.error().contains("file is larger than 1048576 bytes")) << r.error().message();
    EXPECT_TRUE(r.error().contains("manifest.json")) << r.error().message();
    auto listed = ListBackups(root());
    ASSERT_FALSE(listed.error()) << listed.error().message();
    std::vector<std::string> folders;
    for (const BackupInfo& b : listed.value()) folders.push_back(b.Folder);
    // Both lists are sorted, so this test depends on which backups are listed and not on their
    // order.
    std::sort(folders.begin(), folders.end());
    std::vector<std::string> others{first.Folder, third.Folder};
    std::sort(others.begin(), others.end());
    EXPECT_EQ(folders, others);
}

#ifndef _WIN32
// A FIFO for a manifest would hold the listing at its open for ever.
TEST_F(Backups, AFifoForAManifestSkipsOnlyItsBackupWithoutWaiting) {
    test::writeFile(target("hd/a.json"), "aaa");
    BackupResult first = CreateBackup(root(), data(), kKindBeforeInstall, {"hd/a.json"});
    BackupResult second = CreateBackup(root(), data(), kKindBeforeRestore, {"hd/a.json"});
    ASSERT_FALSE(first.err || second.err);
    const std::string manifest = second.Folder + "/" + std::string(kManifestFile);
    // The regular file goes first, because a FIFO cannot be made under a name that exists.
    test::removeTree(manifest);
    ASSERT_TRUE(test::makeFifo(manifest));
    // Declared outside the lambda so that the listing's result can be checked after the call.
    Result<std::vector<BackupInfo>> listed;
    EXPECT_TRUE(test::returnsWithoutAWriter(manifest, [&] { listed = ListBackups(root()); }));
    ASSERT_FALSE(listed.error()) << listed.error().message();
    ASSERT_EQ(listed.value().size(), 1u);
    EXPECT_EQ(listed.value()[0].Folder, first.Folder);
}
#endif

// A copy holds the size its manifest records: one that grew past it since
// the backup was checked (a sparse file of 100 GiB) is never read whole, and
// the file it would have put back is left as it is.
TEST_F(Backups, ACopyGrownPastItsRecordedSizeIsNeverReadWhole) {
    test::writeFile(target("hd/a.json"), "before");
    BackupResult b = CreateBackup(root(), data(), kKindBeforeInstall, {"hd/a.json"});
    ASSERT_FALSE(b.err);
    // Another text than the backup's shows whether the rollback wrote. The recorded size of
    // "before", 6 bytes, is the limit for reading the copy, and the refusal comes ahead of the
    // write, so "after" stays.
    test::writeFile(target("hd/a.json"), "after");
    const std::string copy = cleanPath(b.Folder + "/files/hd/a.json", kNativeStyle);
    ASSERT_TRUE(test::makeSparseFile(copy, test::kHundredGiB));
    EXPECT_EQ(rollbackManifest(b.Folder, b.Manifest, data()).message(), copy + ": file is larger than 6 bytes");
    EXPECT_EQ(test::readFile(target("hd/a.json")), "after");
}

TEST_F(Backups, TolerantReadingOfValidManifests) {
    test::writeFile(target("hd/a.json"), "aaa");
    // Where the file system ignores letter case this writes over the first file, and both entries
    // then describe the same bytes; elsewhere these are two files.
    test::writeFile(target("HD/A.json"), "AAA");
    // Kind is not held to the known names, whereas targetMode is: first-install is accepted here,
    // but folder and Mod are refused above. The insertion at 2 lands after the opening brace and
    // its line break, where a new key may stand.
    struct Case {
        const char* name;
        std::function<void(std::string&)> change;
    } cases[] = {
        {"backslash separator", [](std::string& m) { m.replace(m.find("hd/a.json"), 9, "hd\\\\a.json"); }},
        {"keys in other letter case", [](std::string& m) { m.replace(m.find("\"installerFamilyId\""), 19, "\"INSTALLERFAMILYID\""); }},
        {"unknown keys", [](std::string& m) { m.insert(2, "\"comment\": [1, {\"x\": null}],\n"); }},
        {"other kind", [](std::string& m) { m.replace(m.find("BeforeInstall"), 13, "Anything"); }},
        {"data mode", [](std::string& m) { m.replace(m.find("\"mod\""), 5, "\"first-install\""); }},
    };
    for (const Case& c : cases) {
        test::removeTree(root());
        // Paths that differ only in letter case are two entries.
        BackupResult b = CreateBackup(root(), data(), kKindBeforeInstall, {"hd/a.json", "HD/A.json", "hd/none"});
        ASSERT_FALSE(b.err) << b.err.message();
        std::string manifest = test::readFile(b.Folder + "/manifest.json");
        c.change(manifest);
        test::writeFile(b.Folder + "/manifest.json", manifest);
        auto r = readValidateManifest(b.Folder, true);
        EXPECT_FALSE(r.error()) << c.name << ": " << r.error().message();
        EXPECT_EQ(ListBackups(root()).value().size(), 1u) << c.name;
    }
}

TEST_F(Backups, RollbackPutsTheRecordedStateBack) {
    test::writeFile(target("hd/a.json"), "before");
    // Covers three states: a file to write back, one created since that has to go, and one absent
    // both times, for which there is nothing to delete and no error.
    BackupResult b = CreateBackup(root(), data(), kKindBeforeInstall, {"hd/a.json", "hd/new.json", "hd/never.json"});
    ASSERT_FALSE(b.err);
    test::writeFile(target("hd/a.json"), "after");
    test::writeFile(target("hd/new.json"), "created later");
    ASSERT_FALSE(rollbackManifest(b.Folder, b.Manifest, data()));
    EXPECT_EQ(test::readFile(target("hd/a.json")), "before");
    EXPECT_FALSE(test::exists(target("hd/new.json")));
    EXPECT_FALSE(test::exists(target("hd/never.json")));
    EXPECT_TRUE(test::exists(target("hd")));  // folders stay

    // rollbackManifest checks paths itself, even for a manifest changed in memory that did not go
    // through readValidateManifest. Without that, an entry with .. could write or delete outside
    // the data folder.
    BackupManifest escaping = b.Manifest;
    escaping.Entries[0].Path = "../outside.json";
    EXPECT_EQ(rollbackManifest(b.Folder, escaping, data()).message(), "path traversal");
}

}  // namespace
}  // namespace qm
