#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "base/path_lexical.h"
#include "core/files/fingerprint.h"
#include "core/operations/backup_store.h"
#include "core/operations/checked_copies.h"
#include "core/operations/restore.h"
#include "platform/fault_injection.h"
#include "support/temp_dir.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using os::Op;

class CheckedCopiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::writeFile(data() + "/hd/a.json", "original a");
        test::writeFile(data() + "/hd/sub/b.bin", "original b");
        BackupResult b = CreateBackup(root(), data(), kKindBeforeInstall, {"hd/a.json", "hd/sub/b.bin"});
        ASSERT_FALSE(b.err) << b.err.message();
        backup = b.Folder;
        copy = backup + "/files/hd/a.json";
        // The copies' times lie before the listing that remembers them.
        setTime(copy, fs::file_time_type::clock::now() - std::chrono::hours(1));
        setTime(backup + "/files/hd/sub/b.bin", fs::file_time_type::clock::now() - std::chrono::hours(1));
        waitPastTheLastChange();
    }
    // Setting a time back is itself a change, dated now: a listing in the
    // same tick of the volume's clock would rightly not remember the copy.
    // Waits, a millisecond at a time, until a file written now is dated later.
    void waitPastTheLastChange() {
        int64_t last = 0;
        for (const auto& f : fs::recursive_directory_iterator(fs::u8path(root() + "/backups"))) {
            if (!f.is_regular_file()) continue;
            const std::u8string name = f.path().u8string();
            last = std::max(last, os::statChanged(std::string(name.begin(), name.end())).value().changedNs);
        }
        const std::string probe = dir / "clock";
        for (int i = 0; i < 10000; ++i) {
            test::writeFile(probe, "t");
            if (os::statChanged(probe).value().modifiedNs > last) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        FAIL() << "the volume's clock never passed " << last;
    }
    std::string root() const { return dir / "installer"; }
    std::string data() const { return dir / "game/mods/m/m.mpq/data"; }
    std::string index() const { return root() + "/backups/" + std::string(kCheckedCopiesFile); }
    static void setTime(const std::string& path, fs::file_time_type t) { fs::last_write_time(fs::u8path(path), t); }
    static fs::file_time_type timeOf(const std::string& path) { return fs::last_write_time(fs::u8path(path)); }
    // Other bytes of the same size, written into the file itself.
    static void overwriteInPlace(const std::string& path, std::string_view bytes) {
        std::fstream f(fs::u8path(path), std::ios::in | std::ios::out | std::ios::binary);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    size_t listed() { return ListBackups(root()).value().size(); }
    // Files opened for reading by one listing: the index alone, once every
    // manifest and copy is vouched for.
    uint64_t readsOfAListing() {
        os::fault::reset();
        (void)ListBackups(root());
        const uint64_t reads = os::fault::calls(Op::OpenRead);
        os::fault::reset();
        return reads;
    }
    test::TempDir dir;
    std::string backup, copy;
};

TEST_F(CheckedCopiesTest, ASecondListingReadsNoCopyAndAChangedCopyIsNeverListed) {
    const uint64_t first = readsOfAListing();
    const uint64_t second = readsOfAListing();
    // The first opens the index, the manifest and both copies; the second the index alone.
    EXPECT_EQ(first, 4u);
    EXPECT_EQ(second, 1u);
    EXPECT_EQ(listed(), 1u);

    struct Case {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        // Right after the index was written, keeping the size.
        {"other bytes in place", [&] { overwriteInPlace(copy, "changed  a"); }},
        {"fewer bytes", [&] { test::writeFile(copy, "short"); }},
        // Another file under the name, with the old size and time: only its identity differs.
        {"another file with the old time", [&] {
             const auto was = timeOf(copy);
             test::writeFile(copy + ".other", "changed  a");
             fs::rename(fs::u8path(copy + ".other"), fs::u8path(copy));
             setTime(copy, was);
         }},
    };
    for (const Case& c : cases) {
        test::writeFile(copy, "original a");
        setTime(copy, fs::file_time_type::clock::now() - std::chrono::hours(1));
        waitPastTheLastChange();
        ASSERT_EQ(listed(), 1u) << c.name;
        ASSERT_EQ(readsOfAListing(), 1u) << c.name;  // vouched for, not read
        c.change();
        EXPECT_EQ(listed(), 0u) << c.name;
    }
}

// A manifest is read from the index while the file is as the listing that
// read it saw it: changed in any way, it is read again, and what it says
// now is what the list shows or refuses.
TEST_F(CheckedCopiesTest, AChangedManifestIsReadAgain) {
    ASSERT_EQ(ListBackups(root()).value().front().Manifest.Kind, "BeforeInstall");
    ASSERT_EQ(readsOfAListing(), 1u);  // the manifest comes from the index
    const std::string manifest = backup + "/manifest.json";
    std::string text = test::readFile(manifest);
    const std::string kind = "\"kind\": \"BeforeInstall\"";
    ASSERT_NE(text.find(kind), std::string::npos);
    text.replace(text.find(kind), kind.size(), "\"kind\": \"BeforeRestore\"");
    const auto was = timeOf(manifest);
    test::writeFile(manifest, text);
    setTime(manifest, was);
    auto listed = ListBackups(root());
    ASSERT_EQ(listed.value().size(), 1u);
    EXPECT_EQ(listed.value().front().Manifest.Kind, "BeforeRestore");
    const std::string family = "talvrin.quillmere.data.installer.v1";
    text.replace(text.find(family), family.size(), "someone.else");
    test::writeFile(manifest, text);
    setTime(manifest, was);
    EXPECT_TRUE(ListBackups(root()).value().empty());
}

// A copy whose last write is not older than the listing that hashed it
// could change within the same tick of the volume's clock unseen: it is
// hashed again by every listing until its time lies behind one.
TEST_F(CheckedCopiesTest, ACopyWrittenNotBeforeTheListingIsHashedAgain) {
    setTime(copy, fs::file_time_type::clock::now() + std::chrono::hours(24));
    ASSERT_EQ(listed(), 1u);
    EXPECT_EQ(readsOfAListing(), 2u);  // the index and a.json; the manifest and b.bin vouched for
    const auto future = timeOf(copy);
    overwriteInPlace(copy, "changed  a");
    setTime(copy, future);
    EXPECT_EQ(listed(), 0u);
}

// The index only ever saves time: gone, torn or foreign, the listing hashes
// and gives the same answer.
TEST_F(CheckedCopiesTest, AMissingOrDamagedIndexCostsOnlyTime) {
    ASSERT_EQ(listed(), 1u);
    const std::string good = test::readFile(index());
    ASSERT_FALSE(good.empty());
    std::string flipped = good;
    flipped[flipped.size() - 3] ^= 1;
    std::string lying = good;
    // An index that vouches for other bytes under the right size and time.
    const std::string recorded = hashBytes("original a"), other = hashBytes("changed  a");
    lying.replace(lying.find(recorded), recorded.size(), other);
    for (const std::string& bytes : {std::string(), good.substr(0, good.size() / 2), flipped, lying, std::string("junk\n")}) {
        test::writeFile(index(), bytes);
        EXPECT_EQ(readsOfAListing(), 4u);  // every copy hashed again
        EXPECT_EQ(listed(), 1u);
        EXPECT_EQ(readsOfAListing(), 1u);  // and remembered again
    }
    fs::remove(fs::u8path(index()));
    EXPECT_EQ(readsOfAListing(), 4u);  // the index asked for in vain, both copies read
    EXPECT_TRUE(test::exists(index()));
    EXPECT_EQ(parseCheckedCopies(test::readFile(index())).size(), 3u);  // the manifest and two copies
    EXPECT_TRUE(parseCheckedCopies(lying).empty());
}

// A copy changed with its last write put back: its change time moved, so
// the listing leaves it out; and the restore's own check of every byte,
// which asks no index, refuses it and writes nothing.
TEST_F(CheckedCopiesTest, ACopyChangedWithItsTimePutBackIsRefusedByTheRestore) {
    ASSERT_EQ(listed(), 1u);
    test::writeFile(data() + "/hd/a.json", "current a");
    const auto was = timeOf(copy);
    overwriteInPlace(copy, "changed  a");
    setTime(copy, was);
    EXPECT_EQ(listed(), 0u);
    const RestoreResult r = RestoreBackup(root(), data(), backup);
    EXPECT_EQ(r.err.message(), "backup hash mismatch: hd/a.json");
    EXPECT_EQ(test::readFile(data() + "/hd/a.json"), "current a");
}

// A first listing of many backups tells how far it is, batch by batch,
// with the backups checked so far, the newest first; a listing that
// hashes nothing has nothing to tell.
TEST_F(CheckedCopiesTest, ALongListingReportsTheBackupsCheckedSoFarNewestFirst) {
    const size_t count = 2 * kListingBatch + 2;
    for (size_t i = 1; i < count; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "20200101_%06zu.000000000_BeforeInstall", i);
        fs::copy(fs::u8path(backup), fs::u8path(root() + "/backups/" + name), fs::copy_options::recursive);
    }
    // Copied just now, the copies would be hashed again by the second listing too.
    for (const auto& f : fs::recursive_directory_iterator(fs::u8path(root() + "/backups"))) {
        if (f.is_regular_file()) fs::last_write_time(f.path(), fs::file_time_type::clock::now() - std::chrono::hours(1));
    }
    waitPastTheLastChange();
    std::vector<std::pair<size_t, std::vector<std::string>>> reports;
    const ListingProgress progress{.report = [&](const std::vector<BackupInfo>& checked, size_t done, size_t total) {
                                       EXPECT_EQ(total, count);
                                       std::vector<std::string> folders;
                                       for (const BackupInfo& b : checked) folders.push_back(b.Folder);
                                       reports.emplace_back(done, folders);
                                   },
                                   .interval = std::chrono::milliseconds(0)};
    auto all = ListBackups(root(), progress);
    ASSERT_EQ(all.value().size(), count);
    ASSERT_EQ(reports.size(), 3u);
    const size_t expected[] = {kListingBatch, 2 * kListingBatch, count};
    for (size_t r = 0; r < reports.size(); ++r) {
        EXPECT_EQ(reports[r].first, expected[r]);
        ASSERT_EQ(reports[r].second.size(), expected[r]);
        // The folders named newest first are checked first, and told in the list's order.
        for (size_t i = 0; i < expected[r]; ++i) EXPECT_EQ(reports[r].second[i], all.value()[i].Folder) << r << " " << i;
    }
    reports.clear();
    ASSERT_EQ(ListBackups(root(), progress).value().size(), count);
    EXPECT_TRUE(reports.empty());
}

// Written midway, the index keeps what was hashed so far and what the
// listing has not come to yet, and drops what it checked and found changed.
TEST(CheckedCopiesMidway, KeepsTheBackupsNotComeToYet) {
    test::TempDir dir;
    const std::string backups = dir / "backups";
    test::makeDirs(backups);
    const auto entry = [](std::string_view bytes) {
        return CheckedCopies::Entry{.size = bytes.size(), .modifiedNs = 1, .changedNs = 1, .identity = {}, .fingerprint = hashBytes(bytes)};
    };
    CheckedCopies::Entries before{{"20260101_b/files/x", entry("x")}, {"20260101_a/files/y", entry("y")}};
    std::vector<const CheckedCopies::Known*> all;
    for (const auto& e : before) all.push_back(&e);
    test::writeFile(backups + "/" + std::string(kCheckedCopiesFile), checkedCopiesBytes(all));
    CheckedCopies index(backups);
    // c checked and hashed, b checked and its copy found changed, a not come to yet.
    index.keep("20260101_c/files/z", entry("z"));
    ASSERT_FALSE(index.writeSoFar(backups, "20260101_b"));
    const auto written = parseCheckedCopies(test::readFile(backups + "/" + std::string(kCheckedCopiesFile)));
    EXPECT_EQ(written.size(), 2u);
    EXPECT_TRUE(written.count("20260101_c/files/z"));
    EXPECT_TRUE(written.count("20260101_a/files/y"));
    EXPECT_FALSE(written.count("20260101_b/files/x"));
}

TEST(CheckedCopiesFormat, ReadsBackWhatItWrites) {
    CheckedCopies::Entries entries;
    entries["20260101_000000.000000000_BeforeInstall/files/hd/a b.json"] = {
        .size = 10, .modifiedNs = -5, .changedNs = 3, .identity = {.volume = 7, .file = UINT64_MAX}, .fingerprint = hashBytes("x")};
    entries["n/files/c"] = {.size = 0, .modifiedNs = 1, .changedNs = 0, .identity = {.volume = 0, .file = 1}, .fingerprint = hashBytes("")};
    std::vector<const CheckedCopies::Known*> all;
    for (const auto& e : entries) all.push_back(&e);
    const auto back = parseCheckedCopies(checkedCopiesBytes(all));
    ASSERT_EQ(back.size(), 2u);
    for (const auto& [key, e] : entries) {
        const auto& b = back.at(key);
        EXPECT_EQ(b.size, e.size);
        EXPECT_EQ(b.modifiedNs, e.modifiedNs);
        EXPECT_EQ(b.changedNs, e.changedNs);
        EXPECT_EQ(b.identity, e.identity);
        EXPECT_EQ(b.fingerprint, e.fingerprint);
    }
}

}  // namespace
}  // namespace qm
