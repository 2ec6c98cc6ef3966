#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#ifndef _WIN32
#include <atomic>
#include <thread>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "base/path_lexical.h"
#include "platform/platform.h"
#ifdef _WIN32
#include "platform/windows_error.h"
#else
#include "platform/posix_error.h"
#endif
#include "support/temp_dir.h"

namespace qm {
namespace {

TEST(Platform, StatTellsFilesFoldersAndAbsence) {
    test::TempDir dir;
    test::writeFile(dir / "f.bin", "12345");
    auto file = os::stat(dir / "f.bin");
    ASSERT_FALSE(file.error());
    EXPECT_FALSE(file.value().isDir);
    EXPECT_FALSE(file.value().isReparse);
    EXPECT_EQ(file.value().size, 5u);
    auto folder = os::stat(dir.path());
    ASSERT_FALSE(folder.error());
    EXPECT_TRUE(folder.value().isDir);
    // Absence is "not found", also when a folder on the way is missing.
    EXPECT_TRUE(os::stat(dir / "none").error().isNotFound());
    EXPECT_TRUE(os::stat(dir / "none/deeper").error().isNotFound());
    EXPECT_TRUE(os::stat(dir / "none").error().contains("none"));
}

TEST(Platform, StatSeesALinkAsAReparsePoint) {
    test::TempDir dir;
    test::makeDirs(dir / "real");
    if (!test::makeDirLink(dir / "real", dir / "link")) GTEST_SKIP() << "this system does not let the test create links";
    auto link = os::stat(dir / "link");
    ASSERT_FALSE(link.error()) << link.error().message();
    EXPECT_TRUE(link.value().isReparse);
    auto entries = os::listDir(dir.path());
    ASSERT_FALSE(entries.error());
    auto it = std::find_if(entries.value().begin(), entries.value().end(), [](const os::DirEntry& e) { return e.name == "link"; });
    ASSERT_NE(it, entries.value().end());
    EXPECT_TRUE(it->isReparse);
}

// The query that follows links sees what a link points to: a folder, a file
// with its size, or nothing at all when the link dangles.
TEST(Platform, StatFollowSeesThroughLinks) {
    test::TempDir dir;
    test::makeDirs(dir / "real");
    test::writeFile(dir / "real/f.bin", "1234567");
    if (!test::makeDirLink(dir / "real", dir / "folder link")) GTEST_SKIP() << "this system does not let the test create links";
    ASSERT_TRUE(test::makeFileLink(dir / "real/f.bin", dir / "file link"));
    test::makeDirs(dir / "gone");
    ASSERT_TRUE(test::makeDirLink(dir / "gone", dir / "dangling"));
    test::removeTree(dir / "gone");

    auto folder = os::statFollow(dir / "folder link");
    ASSERT_FALSE(folder.error()) << folder.error().message();
    EXPECT_TRUE(folder.value().isDir);
    EXPECT_FALSE(folder.value().isReparse);
    auto file = os::statFollow(dir / "file link");
    ASSERT_FALSE(file.error()) << file.error().message();
    EXPECT_FALSE(file.value().isDir);
    EXPECT_TRUE(file.value().isRegular);
    EXPECT_EQ(file.value().size, 7u);
    EXPECT_TRUE(os::statFollow(dir / "dangling").error().isNotFound()) << os::statFollow(dir / "dangling").error().message();
    // The plain query still sees the folder link itself.
    EXPECT_TRUE(os::stat(dir / "folder link").value().isReparse);
}

TEST(Platform, OneMappingOfSystemErrors) {
    struct Case {
        int64_t code;
        ErrorKind kind;
    } cases[] = {
#ifdef _WIN32
        {2, ErrorKind::NotFound},     // file not found
        {3, ErrorKind::NotFound},     // path not found
        {53, ErrorKind::NotFound},    // network path not found
        {67, ErrorKind::NotFound},    // network name (share) gone
        {80, ErrorKind::AlreadyExists},
        {183, ErrorKind::AlreadyExists},
        {5, ErrorKind::AccessDenied},
        {32, ErrorKind::Held},            // sharing violation
        {33, ErrorKind::Held},            // lock violation
        {19, ErrorKind::WriteProtected},  // write protected
        {112, ErrorKind::Other},        // disk full
#else
        {ENOENT, ErrorKind::NotFound},
        {ENOTDIR, ErrorKind::NotFound},
        {EEXIST, ErrorKind::AlreadyExists},
        {EACCES, ErrorKind::AccessDenied},
        {EROFS, ErrorKind::WriteProtected},
        {ENOSPC, ErrorKind::Other},
#endif
    };
    for (const Case& c : cases) EXPECT_EQ(os::kindOfSystemError(c.code), c.kind) << c.code;
}

TEST(Platform, WriteReadRenameRemove) {
    test::TempDir dir;
    const std::string a = dir / "a.bin", b = dir / "b.bin";
    {
        auto f = os::openReadWrite(a);
        ASSERT_FALSE(f.error()) << f.error().message();
        ASSERT_FALSE(os::writeAll(f.value(), "hello", 5));
        ASSERT_FALSE(os::flush(f.value()));
        ASSERT_FALSE(os::close(f.value()));
        EXPECT_FALSE(f.value().isOpen());
    }
    test::writeFile(b, "older and longer");
    ASSERT_FALSE(os::renameReplace(a, b));
    EXPECT_FALSE(test::exists(a));
    {
        auto f = os::openRead(b);
        ASSERT_FALSE(f.error());
        char buf[16];
        auto n = os::read(f.value(), buf, sizeof buf);
        ASSERT_FALSE(n.error());
        EXPECT_EQ(std::string(buf, n.value()), "hello");
        auto end = os::read(f.value(), buf, sizeof buf);
        EXPECT_EQ(end.value(), 0u);
    }
    // Opening for writing truncates.
    {
        auto f = os::openReadWrite(b);
        ASSERT_FALSE(f.error());
    }
    EXPECT_EQ(test::readFile(b), "");
    ASSERT_FALSE(os::removeFile(b));
    EXPECT_TRUE(os::removeFile(b).isNotFound());
    EXPECT_TRUE(os::openRead(b).error().isNotFound());
    EXPECT_TRUE(os::renameReplace(a, b).isNotFound());
}

// Whether the entries reached the disk only a power cut can tell; what can
// break here is the call itself: a folder the program holds, opened to list
// only, is flushed, and its entries stay as they are.
TEST(Platform, FlushFolderForcesAHeldFolder) {
    test::TempDir dir;
    test::writeFile(dir / "held/a.txt", "a");
    auto held = os::openFolder(dir / "held", os::AtPath::Refuse);
    ASSERT_FALSE(held.error()) << held.error().message();
    ASSERT_FALSE(os::renameIn(held.value(), "a.txt", "b.txt"));
    const Error flushed = os::flushFolder(held.value());
    EXPECT_FALSE(flushed) << flushed.message();
    EXPECT_EQ(test::readFile(dir / "held/b.txt"), "a");
}

TEST(Platform, RemoveFolderInTakesOnlyAnEmptyFolder) {
    test::TempDir dir;
    test::makeDirs(dir / "held/empty");
    test::writeFile(dir / "held/full/file.txt", "kept");
    auto held = os::openFolder(dir / "held", os::AtPath::Refuse);
    ASSERT_FALSE(held.error()) << held.error().message();
    EXPECT_FALSE(os::removeFolderIn(held.value(), "empty"));
    EXPECT_FALSE(test::exists(dir / "held/empty"));
    EXPECT_TRUE(os::removeFolderIn(held.value(), "full"));
    EXPECT_EQ(test::readFile(dir / "held/full/file.txt"), "kept");
    EXPECT_TRUE(os::removeFolderIn(held.value(), "missing").isNotFound());
    if (test::makeDirLink(dir / "held/full", dir / "held/link")) {
        EXPECT_TRUE(os::removeFolderIn(held.value(), "link"));
        EXPECT_EQ(test::readFile(dir / "held/full/file.txt"), "kept");
    }
}

// A backup being deleted leaves the list in one step, with all it holds.
TEST(Platform, RenameFolderIntoMovesAWholeFolderAndNeverReplaces) {
    test::TempDir dir;
    test::writeFile(dir / "from/b/files/hd/a.json", "a");
    test::writeFile(dir / "from/c/x.txt", "c");
    test::makeDirs(dir / "to/c");
    test::writeFile(dir / "from/plain.txt", "p");
    auto from = os::openFolder(dir / "from", os::AtPath::Refuse);
    auto to = os::openFolder(dir / "to", os::AtPath::Refuse);
    ASSERT_FALSE(from.error()) << from.error().message();
    ASSERT_FALSE(to.error()) << to.error().message();
    const Error moved = os::renameFolderInto(from.value(), "b", to.value(), "b");
    EXPECT_FALSE(moved) << moved.message();
    EXPECT_EQ(test::readFile(dir / "to/b/files/hd/a.json"), "a");
    EXPECT_FALSE(test::exists(dir / "from/b"));
    // An empty folder of the name is not replaced either.
    EXPECT_TRUE(os::renameFolderInto(from.value(), "c", to.value(), "c"));
    EXPECT_EQ(test::readFile(dir / "from/c/x.txt"), "c");
    EXPECT_TRUE(os::renameFolderInto(from.value(), "plain.txt", to.value(), "plain.txt"));
    EXPECT_TRUE(os::renameFolderInto(from.value(), "missing", to.value(), "missing").isNotFound());
    if (test::makeDirLink(dir / "from/c", dir / "from/link")) {
        EXPECT_TRUE(os::renameFolderInto(from.value(), "link", to.value(), "link"));
        EXPECT_TRUE(test::exists(dir / "from/link"));
        EXPECT_FALSE(test::exists(dir / "to/link"));
    }
}

TEST(Platform, MakeDirsCreatesChainsAndAcceptsExistingFolders) {
    test::TempDir dir;
    const std::string deep = dir / "x/y/z";
    ASSERT_FALSE(os::makeDirs(deep));
    EXPECT_TRUE(os::stat(deep).value().isDir);
    EXPECT_FALSE(os::makeDirs(deep));
    test::writeFile(dir / "file", "f");
    EXPECT_TRUE(os::makeDirs(dir / "file"));
    EXPECT_TRUE(os::makeDirs(dir / "file/sub"));
}

TEST(Platform, ListDirNamesEntriesWithoutDots) {
    test::TempDir dir;
    test::writeFile(dir / "b.txt", "b");
    test::makeDirs(dir / "a");
    test::writeFile(dir / "한글.txt", "k");
    auto r = os::listDir(dir.path());
    ASSERT_FALSE(r.error());
    std::vector<std::string> names;
    for (const auto& e : r.value()) names.push_back(e.name + (e.isDir ? "/" : ""));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a/", "b.txt", "한글.txt"}));
    EXPECT_TRUE(os::listDir(dir / "none").error().isNotFound());
}

// A query by path must tell what a query in a held folder tells, or what
// one remembers of a file never matches what the other sees; and the change
// time moves when the times are set back, which the last write does not.
TEST(Platform, StatChangedTellsWhatTheOpenFileTells) {
    test::TempDir dir;
    test::writeFile(dir / "a.bin", "aaaa");
    test::writeFile(dir / "한글.txt", "k");
    test::makeDirs(dir / "sub");
    for (const char* name : {"a.bin", "한글.txt"}) {
        auto seen = os::statChanged(dir / name);
        ASSERT_FALSE(seen.error()) << seen.error().message();
        auto held = os::openFolder(dir.path(), os::AtPath::Refuse);
        ASSERT_FALSE(held.error());
        auto inFolder = os::statIn(held.value(), name);
        ASSERT_FALSE(inFolder.error());
        EXPECT_TRUE(seen.value().isRegular) << name;
        EXPECT_EQ(seen.value().size, inFolder.value().size) << name;
        EXPECT_NE(seen.value().modifiedNs, 0) << name;
        EXPECT_EQ(seen.value().modifiedNs, inFolder.value().modifiedNs) << name;
        EXPECT_NE(seen.value().changedNs, 0) << name;
        EXPECT_EQ(seen.value().changedNs, inFolder.value().changedNs) << name;
    }
    EXPECT_TRUE(os::statChanged(dir / "sub").value().isDir);
    EXPECT_TRUE(os::statChanged(dir / "none").error().isNotFound());

    const auto path = std::filesystem::u8path(dir / "a.bin");
    const os::FileStatus before = os::statChanged(dir / "a.bin").value();
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) - std::chrono::hours(1));
    const os::FileStatus after = os::statChanged(dir / "a.bin").value();
    EXPECT_LT(after.modifiedNs, before.modifiedNs);
    EXPECT_GE(after.changedNs, before.changedNs);

#ifndef _WIN32
    // Two names of one file are one identity; two files are two.
    std::filesystem::create_hard_link(path, std::filesystem::u8path(dir / "link.bin"));
    const auto identityOf = [&](const char* name) { return os::statChanged(dir / name).value().identity; };
    EXPECT_TRUE(identityOf("a.bin").known());
    EXPECT_EQ(identityOf("a.bin"), identityOf("link.bin"));
    EXPECT_FALSE(identityOf("a.bin") == identityOf("한글.txt"));
#endif
}

TEST(Platform, FullPathIsAbsoluteAndClean) {
    test::TempDir dir;
    auto r = os::fullPath(dir / "a/../b/./c");
    ASSERT_FALSE(r.error());
    EXPECT_EQ(r.value(), dir / "b/c");
    auto cwd = os::fullPath("");
    ASSERT_FALSE(cwd.error());
    EXPECT_EQ(cwd.value(), cleanPath(cwd.value(), kNativeStyle));
    EXPECT_NE(volumeNameLength(cwd.value(), kNativeStyle) + (cwd.value()[0] == '/' ? 1 : 0), 0u);
}

TEST(Platform, FreeSpaceAndLocalTime) {
    test::TempDir dir;
    auto free = os::freeSpace(dir.path());
    ASSERT_FALSE(free.error()) << free.error().message();
    EXPECT_GT(free.value(), 0u);
    EXPECT_TRUE(os::freeSpace(dir / "none/deeper").error());

    auto now = os::localNow();
    ASSERT_FALSE(now.error());
    const std::time_t t = std::time(nullptr);
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &t);
#else
    gmtime_r(&t, &utc);
#endif
    EXPECT_GE(now.value().year, utc.tm_year + 1900 - 1);
    EXPECT_GE(now.value().month, 1);
    EXPECT_LE(now.value().month, 12);
    EXPECT_LT(now.value().nanosecond, 1000000000);
    EXPECT_LE(std::abs(now.value().utcOffsetMinutes), 14 * 60);
    // Local time minus the offset is UTC, give or take the seconds between the two reads.
    const int localMinutes = now.value().hour * 60 + now.value().minute - now.value().utcOffsetMinutes;
    const int utcMinutes = utc.tm_hour * 60 + utc.tm_min;
    const int diff = ((localMinutes - utcMinutes) % 1440 + 1440) % 1440;
    EXPECT_TRUE(diff <= 1 || diff >= 1439) << diff;
}

TEST(Platform, Sha256InPieces) {
    os::Sha256 sha;
    ASSERT_FALSE(sha.begin());
    ASSERT_FALSE(sha.update("ab", 2));
    ASSERT_FALSE(sha.update("c", 1));
    auto d = sha.finish();
    ASSERT_FALSE(d.error());
    EXPECT_EQ(d.value()[0], 0xba);
    EXPECT_EQ(d.value()[31], 0xad);
}

// A link met by any call that goes through a held folder is refused or acted
// on as the link itself, never followed: the bait it points to stays as it
// is. Every case starts from links of its own, so one that renames or
// removes a link leaves the next its own to meet.
TEST(HeldFolders, LinksOnTheWayAreRefusedNeverFollowed) {
    struct Held {
        test::TempDir dir;
        os::Folder root, a;
    };
    const auto refused = [](const Error& e) { return e.contains("reparse point is not allowed"); };
    struct Case {
        const char* name;
        std::function<Error(Held&)> call;
        // Empty: the call must refuse the link. Else the call may act on
        // the link itself, and this says whether it did.
        std::function<bool(const Held&)> actedOnTheLink = {};
        ErrorKind kind = ErrorKind::None;  // of the call that acts on the link
    } cases[] = {
        {"open the link as the root", [](Held& h) { return os::openFolder(h.dir / "root/link", os::AtPath::Refuse).error(); }},
        {"open a folder link", [](Held& h) { return os::openFolderIn(h.root, "link", false).error(); }},
        {"make a folder where a link is", [](Held& h) { return os::openFolderIn(h.root, "link", true).error(); }},
        {"read through a file link", [](Held& h) { return os::openFileIn(h.a, "flink", os::FileMode::Read).error(); }},
        {"query a file link", [](Held& h) { return os::statIn(h.a, "flink").error(); }},
        {"create where a file link is",
         [](Held& h) {
             auto made = os::openFileIn(h.a, "flink", os::FileMode::CreateNew);
             if (made.ok()) (void)os::close(made.value());
             return made.error();
         },
         // The link holds the name: nothing is made, nothing written through it.
         [](const Held& h) { return test::exists(h.dir / "root/a/flink"); }, ErrorKind::AlreadyExists},
        {"rename a file link", [](Held& h) { return os::renameIn(h.a, "flink", "renamed"); },
         [](const Held& h) { return !test::exists(h.dir / "root/a/flink") && test::readFile(h.dir / "root/a/renamed") == "bait"; }},
        {"remove a file link", [](Held& h) { return os::removeIn(h.a, "flink"); },
         [](const Held& h) { return !test::exists(h.dir / "root/a/flink"); }},
    };
    for (const Case& c : cases) {
        Held h;
        test::writeFile(h.dir / "root/a/file.txt", "ours");
        test::writeFile(h.dir / "bait/file.txt", "bait");
        if (!test::makeDirLink(h.dir / "bait", h.dir / "root/link") ||
            !test::makeFileLink(h.dir / "bait/file.txt", h.dir / "root/a/flink")) {
            GTEST_SKIP() << "this system does not let the test create links";
        }
        auto root = os::openFolder(h.dir / "root", os::AtPath::Refuse);
        ASSERT_FALSE(root.error()) << root.error().message();
        h.root = std::move(root.value());
        auto a = os::openFolderIn(h.root, "a", false);
        ASSERT_FALSE(a.error()) << a.error().message();
        h.a = std::move(a.value());
        const Error e = c.call(h);
        if (!c.actedOnTheLink) {
            EXPECT_TRUE(refused(e)) << c.name << ": " << e.message();
            if (refused(e)) {
                EXPECT_TRUE(e.contains("link")) << c.name << ": the message names the path: " << e.message();
            }
        } else if (refused(e)) {
            // Refusing is as safe as acting on the link itself (Wine refuses
            // where POSIX acts): the link stays, nothing was followed.
            EXPECT_TRUE(test::exists(h.dir / "root/a/flink")) << c.name;
        } else {
            EXPECT_EQ(e.kind(), c.kind) << c.name << ": " << e.message();
            EXPECT_TRUE(c.actedOnTheLink(h)) << c.name;
        }
        EXPECT_EQ(test::readFile(h.dir / "bait/file.txt"), "bait") << c.name;
        EXPECT_EQ(test::readFile(h.dir / "root/a/file.txt"), "ours") << c.name;
    }
}

// Links above the folder opened by path are the player's own choice; names
// given to a held folder never leave it.
TEST(HeldFolders, OnlyTheFolderOpenedByPathMayBeReachedThroughALink) {
    test::TempDir dir;
    test::writeFile(dir / "root/a/file.txt", "ours");
    test::writeFile(dir / "bait/file.txt", "bait");
    if (!test::makeDirLink(dir / "bait", dir / "root/link")) GTEST_SKIP() << "this system does not let the test create links";
    EXPECT_FALSE(os::openFolder(dir / "root/link", os::AtPath::Follow).error());
    auto root = os::openFolder(dir / "root", os::AtPath::Refuse);
    ASSERT_FALSE(root.error()) << root.error().message();
    auto a = os::openFolderIn(root.value(), "a", false);
    ASSERT_FALSE(a.error()) << a.error().message();
    EXPECT_TRUE(os::openFileIn(a.value(), "..", os::FileMode::Read).error().contains("invalid file name"));
    EXPECT_TRUE(os::statIn(root.value(), "a/file.txt").error().contains("invalid file name"));
}

// A folder once held stays the folder it was: swapped for a link afterwards,
// everything through the held folder still lands in the real one, and a new
// open by its path meets the link and refuses it.
TEST(HeldFolders, AFolderSwappedForALinkAfterItIsHeldIsNotFollowed) {
    test::TempDir dir;
    test::writeFile(dir / "root/a/file.txt", "ours");
    test::writeFile(dir / "bait/file.txt", "bait");
    auto root = os::openFolder(dir / "root", os::AtPath::Refuse);
    ASSERT_FALSE(root.error()) << root.error().message();
    auto a = os::openFolderIn(root.value(), "a", false);
    ASSERT_FALSE(a.error()) << a.error().message();
#ifdef _WIN32
    // What Windows itself guarantees: a held folder cannot be renamed away.
    EXPECT_FALSE(MoveFileExW(std::filesystem::u8path(dir / "root/a").wstring().c_str(),
                             std::filesystem::u8path(dir / "root/elsewhere").wstring().c_str(), 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
#endif
    if (!test::swapForLink(dir / "root/a", dir / "root/a.aside", dir / "bait")) GTEST_SKIP() << "cannot swap for a link";
    auto made = os::openFileIn(a.value(), "new.txt", os::FileMode::CreateNew);
    ASSERT_FALSE(made.error()) << made.error().message();
    EXPECT_FALSE(os::writeAll(made.value(), "x", 1));
    EXPECT_FALSE(os::close(made.value()));
    EXPECT_EQ(test::readFile(dir / "root/a.aside/new.txt"), "x");
    EXPECT_FALSE(test::exists(dir / "bait/new.txt"));
    EXPECT_TRUE(os::openFolderIn(root.value(), "a", false).error().contains("reparse point is not allowed"));
    EXPECT_TRUE(os::openFolder(dir / "root/a", os::AtPath::Refuse).error().contains("reparse point is not allowed"));
    EXPECT_EQ(test::readFile(dir / "bait/file.txt"), "bait");
}

#ifndef _WIN32
// A folder exchanged with a link to a bait folder and back, as fast as a
// thread can, while it is opened by path and by name: the open meets the
// link and the second look meets the folder again. That is a refusal, never
// "not found": a caller that may make a missing folder would then open the
// same name again without refusing links, and follow the link it just met.
TEST(HeldFolders, AFolderSwappedBackAndForthIsRefusedOrOpenedNeverMissing) {
    test::TempDir dir;
    test::writeFile(dir / "root/a/file.txt", "ours");
    test::writeFile(dir / "bait/file.txt", "bait");
    const std::string folder = dir / "root/a", link = dir / "root/a.link";
    if (!test::makeDirLink(dir / "bait", link)) GTEST_SKIP() << "this system does not let the test create links";
    auto root = os::openFolder(dir / "root", os::AtPath::Refuse);
    ASSERT_FALSE(root.error()) << root.error().message();
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> swaps{0};
    std::thread swapper([&] {
        while (!stop) {
            if (::syscall(SYS_renameat2, AT_FDCWD, folder.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE) == 0) ++swaps;
        }
    });
    int opened = 0, refused = 0;
    std::string other;
    for (int i = 0; i < 200000 && other.empty(); ++i) {
        for (const Error& e : {os::openFolderIn(root.value(), "a", false).error(),
                               os::openFolder(folder, os::AtPath::Refuse).error()}) {
            if (!e) {
                ++opened;
            } else if (e.contains("reparse point is not allowed")) {
                ++refused;
            } else {
                other = e.message();
            }
        }
    }
    stop = true;
    swapper.join();
    EXPECT_EQ(other, "") << opened << " opened, " << refused << " refused";
    EXPECT_GT(swaps.load(), 0u);
    EXPECT_EQ(test::readFile(dir / "bait/file.txt"), "bait");
}
#endif

}  // namespace
}  // namespace qm
