// Files below a root reached one folder inside the other: folders made on the
// way when asked, a path outside the root or a link on the way refused, and
// the one-shot helpers doing their one thing.
#include <gtest/gtest.h>

#include "core/files/held_path.h"
#include "support/install_fixture.h"
#include "support/temp_dir.h"

namespace qm {
namespace {

TEST(HeldPath, HoldsTheWayDownAndMakesItWhenAsked) {
    test::TempDir dir;
    const std::string root = dir / "root";
    EXPECT_TRUE(holdPath(root, dir / "root/a/b/file.txt").error().isNotFound());
    auto made = holdPath(root, dir / "root/a/b/file.txt", true);
    ASSERT_FALSE(made.error()) << made.error().message();
    EXPECT_EQ(made.value().name, "file.txt");
    // A root not made yet is reached from the nearest folder above it.
    ASSERT_EQ(made.value().folders.size(), 4u);
    EXPECT_EQ(made.value().folders.front().path(), dir.path());
    EXPECT_TRUE(test::exists(dir / "root/a/b"));
    EXPECT_FALSE(test::exists(dir / "root/a/b/file.txt"));
    auto again = holdPath(root, dir / "root/a/b/file.txt");
    ASSERT_FALSE(again.error()) << again.error().message();
    EXPECT_EQ(again.value().folders.size(), 3u);  // root, a, b

    auto folders = holdFolder(root, dir / "root/a");
    ASSERT_FALSE(folders.error()) << folders.error().message();
    EXPECT_EQ(folders.value().size(), 2u);
    EXPECT_FALSE(makeDirsHeld(root, dir / "root/c/d"));
    EXPECT_TRUE(test::exists(dir / "root/c/d"));
}

TEST(HeldPath, APathOutsideTheRootIsRefused) {
    test::TempDir dir;
    test::makeDirs(dir / "root");
    test::writeFile(dir / "outside.txt", "x");
    EXPECT_EQ(holdPath(dir / "root", dir / "outside.txt").error().message(), "path escapes root");
    EXPECT_EQ(holdFolder(dir / "root", dir.path()).error().message(), "path escapes root");
    EXPECT_TRUE(removeHeld(dir / "root", dir / "outside.txt"));
    EXPECT_TRUE(test::exists(dir / "outside.txt"));
}

// A link anywhere on the way is refused, whether the file exists or is to be
// made, and nothing reaches the folder it points to.
TEST(HeldPath, ALinkOnTheWayIsRefusedNeverFollowed) {
    test::TempDir dir;
    test::writeFile(dir / "bait/file.txt", "bait");
    test::makeDirs(dir / "root");
    if (!test::makeDirLink(dir / "bait", dir / "root/linked")) GTEST_SKIP() << "this system does not let the test create links";
    EXPECT_TRUE(holdPath(dir / "root", dir / "root/linked/file.txt").error());
    EXPECT_TRUE(holdPath(dir / "root", dir / "root/linked/sub/new.txt", true).error());
    EXPECT_TRUE(readHeld(dir / "root", dir / "root/linked/file.txt", 100).error());
    EXPECT_TRUE(removeHeld(dir / "root", dir / "root/linked/file.txt"));
    EXPECT_TRUE(makeDirsHeld(dir / "root", dir / "root/linked/sub"));
    EXPECT_EQ(test::readFile(dir / "bait/file.txt"), "bait");
    EXPECT_FALSE(test::exists(dir / "bait/sub"));
}

TEST(HeldPath, OneShotHelpersReadHashAndRemove) {
    test::TempDir dir;
    const std::string root = dir / "root";
    test::writeFile(dir / "root/sub/file.txt", "twelve bytes");
    EXPECT_EQ(readHeld(root, dir / "root/sub/file.txt", 12).value(), "twelve bytes");
    EXPECT_EQ(readHeld(root, dir / "root/sub/file.txt", 11).error().message(),
              (dir / "root/sub/file.txt") + ": file is larger than 11 bytes");
    auto held = holdPath(root, dir / "root/sub/file.txt");
    ASSERT_FALSE(held.error()) << held.error().message();
    EXPECT_EQ(readIn(held.value().folder(), held.value().name, 100).value(), "twelve bytes");
    auto hash = hashIn(held.value().folder(), held.value().name);
    ASSERT_FALSE(hash.error()) << hash.error().message();
    EXPECT_EQ(hash.value().size(), 64u);
    EXPECT_TRUE(hashIn(held.value().folder(), "missing.txt").error().isNotFound());
    EXPECT_FALSE(removeHeld(root, dir / "root/sub/file.txt"));
    EXPECT_FALSE(test::exists(dir / "root/sub/file.txt"));
    EXPECT_TRUE(removeHeld(root, dir / "root/sub/file.txt").isNotFound());
}

TEST(HeldPath, ExistingAncestorWalksUpToAFolder) {
    test::InstallFixture f;
    auto r = existingAncestor(f.mods() + "/Talvrin/Talvrin.mpq/data");
    ASSERT_FALSE(r.error());
    EXPECT_EQ(r.value(), f.mods());
    test::writeFile(f.mods() + "/file", "x");
    EXPECT_EQ(existingAncestor(f.mods() + "/file/below").value(), f.mods());
}

}  // namespace
}  // namespace qm
