// Files another program holds for a moment, as a virus scanner or the search
// indexer does right after a file is written: the seam waits a brief hold
// out and fails as before on one that outlasts its retries.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>

#include "platform/platform.h"
#include "platform/wine.h"
#include "support/held_by_other_process.h"
#include "support/temp_dir.h"

namespace qm {
namespace {

using test::HeldFile;

struct HeldCase {
    const char* name;
    HeldFile::Sharing sharing;  // what the holder lets others do
    std::function<Error(const os::Folder&)> call;
    std::function<bool(const test::TempDir&)> done;  // the call's effect is there
};

std::vector<HeldCase> heldCases() {
    const auto readOnly = HeldFile::Sharing::Reading;
    return {
        {"rename", readOnly, [](const os::Folder& f) { return os::renameIn(f, "file.txt", "moved.txt"); },
         [](const test::TempDir& d) { return !test::exists(d / "file.txt") && test::readFile(d / "moved.txt") == "ours"; }},
        {"rename over it", readOnly, [](const os::Folder& f) { return os::renameIn(f, "other.txt", "file.txt"); },
         [](const test::TempDir& d) { return !test::exists(d / "other.txt") && test::readFile(d / "file.txt") == "other"; }},
        {"remove", readOnly, [](const os::Folder& f) { return os::removeIn(f, "file.txt"); },
         [](const test::TempDir& d) { return !test::exists(d / "file.txt"); }},
        {"read a file held without sharing", HeldFile::Sharing::Nothing,
         [](const os::Folder& f) {
             auto file = os::openFileIn(f, "file.txt", os::FileMode::Read);
             return file.error();
         },
         [](const test::TempDir& d) { return test::readFile(d / "file.txt") == "ours"; }},
    };
}

// The files every case starts from, and their folder held.
Result<os::Folder> seededFolder(const test::TempDir& dir) {
    test::writeFile(dir / "file.txt", "ours");
    test::writeFile(dir / "other.txt", "other");
    return os::openFolder(dir.path(), os::AtPath::Refuse);
}

TEST(HeldFiles, ABriefHoldIsWaitedOut) {
    for (const HeldCase& c : heldCases()) {
        test::TempDir dir;
        auto folder = seededFolder(dir);
        ASSERT_FALSE(folder.error()) << folder.error().message();
        HeldFile holder(dir / "file.txt", c.sharing);
        ASSERT_TRUE(holder.held()) << c.name;
        holder.releaseAfter(1500);
        const Error e = c.call(folder.value());
        EXPECT_FALSE(e) << c.name << ": " << e.message();
        EXPECT_TRUE(c.done(dir)) << c.name;
    }
}

TEST(HeldFiles, AHoldThatOutlastsTheRetriesFailsAndChangesNothing) {
    for (const HeldCase& c : heldCases()) {
        test::TempDir dir;
        auto folder = seededFolder(dir);
        ASSERT_FALSE(folder.error()) << folder.error().message();
        HeldFile holder(dir / "file.txt", c.sharing);
        ASSERT_TRUE(holder.held()) << c.name;
        const auto started = GetTickCount64();
        const Error e = c.call(folder.value());
        const auto waited = GetTickCount64() - started;
        holder.release();
        EXPECT_EQ(e.code(), ERROR_SHARING_VIOLATION) << c.name << ": " << e.message();
        EXPECT_EQ(test::readFile(dir / "file.txt"), "ours") << c.name;
        EXPECT_EQ(test::readFile(dir / "other.txt"), "other") << c.name;
        std::printf("%s: failed after %llu ms: %s\n", c.name, static_cast<unsigned long long>(waited), e.message().c_str());
    }
}

// A scanner that shares deletion does not keep a removed name taken: the
// name can be made again at once, as the next install's fallback copy needs.
TEST(HeldFiles, ARemovedNameIsFreeWhileAScannerStillHoldsTheFile) {
    // Wine keeps the name until the last handle closes, whatever the call asks.
    if (os::runningUnderWine()) GTEST_SKIP() << "Wine has no POSIX-semantics deletion";
    test::TempDir dir;
    test::writeFile(dir / "file.txt", "ours");
    auto folder = os::openFolder(dir.path(), os::AtPath::Refuse);
    ASSERT_FALSE(folder.error()) << folder.error().message();
    HeldFile holder(dir / "file.txt", HeldFile::Sharing::ReadingAndDeleting);
    ASSERT_TRUE(holder.held());
    ASSERT_FALSE(os::removeIn(folder.value(), "file.txt"));
    auto again = os::openFileIn(folder.value(), "file.txt", os::FileMode::CreateNew);
    EXPECT_FALSE(again.error()) << again.error().message();
    if (again.ok()) {
        EXPECT_FALSE(os::close(again.value()));
    }
}

}  // namespace
}  // namespace qm
