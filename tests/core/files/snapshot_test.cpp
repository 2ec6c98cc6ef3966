// Fingerprints of target paths taken once and looked at again.
#include <gtest/gtest.h>

#include "core/files/snapshot.h"
#include "support/temp_dir.h"

namespace qm {
namespace {

TEST(SnapshotCompare, CountsAndValuesMustMatch) {
    const Snapshot a{{"x", "1"}, {"y", "<absent>"}};
    EXPECT_TRUE(compareSnapshot(a, a));
    EXPECT_FALSE(compareSnapshot(a, Snapshot{{"x", "1"}}));
    EXPECT_FALSE(compareSnapshot(a, Snapshot{{"x", "1"}, {"z", "<absent>"}}));
    EXPECT_FALSE(compareSnapshot(a, Snapshot{{"x", "2"}, {"y", "<absent>"}}));
    EXPECT_TRUE(compareSnapshot(Snapshot{}, Snapshot{}));
}

// A later look over the same paths: unchanged, changed, gone or new.
TEST(Snapshot, StillMatchesOnlyWhatItRecorded) {
    test::TempDir dir;
    test::writeFile(dir / "a.txt", "a");
    auto taken = snapshot(dir.path(), {"a.txt", "b.txt"});
    ASSERT_FALSE(taken.error()) << taken.error().message();
    EXPECT_EQ(taken.value().at("b.txt"), "<absent>");
    struct Case {
        const char* what;
        void (*change)(const test::TempDir&);
        bool same;
    } cases[] = {
        {"nothing", [](const test::TempDir&) {}, true},
        {"a file nobody recorded", [](const test::TempDir& d) { test::writeFile(d / "c.txt", "c"); }, true},
        {"new bytes", [](const test::TempDir& d) { test::writeFile(d / "a.txt", "A"); }, false},
        {"a recorded absence filled", [](const test::TempDir& d) { test::writeFile(d / "b.txt", "b"); }, false},
    };
    for (const Case& c : cases) {
        test::writeFile(dir / "a.txt", "a");
        test::removeTree(dir / "b.txt");
        c.change(dir);
        auto same = stillMatches(dir.path(), taken.value());
        ASSERT_FALSE(same.error()) << c.what;
        EXPECT_EQ(same.value(), c.same) << c.what;
    }
    // An empty snapshot recorded nothing, so nothing can differ from it.
    EXPECT_TRUE(stillMatches(dir / "missing", Snapshot{}).value());
}

}  // namespace
}  // namespace qm
