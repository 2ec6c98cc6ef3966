#include <gtest/gtest.h>

#include "platform/fault_injection.h"
#include "support/temp_dir.h"

namespace qm {
namespace {

using os::Op;

class FaultInjection : public ::testing::Test {
protected:
    void SetUp() override { os::fault::reset(); }
    void TearDown() override { os::fault::reset(); }
    test::TempDir dir;
};

TEST_F(FaultInjection, FailsOnlyTheNthCallOfAnOperation) {
    os::fault::failCall(Op::Stat, 2, Error::make("injected"));
    EXPECT_FALSE(os::stat(dir.path()).err);
    EXPECT_EQ(os::stat(dir.path()).err.message(), "injected");
    EXPECT_FALSE(os::stat(dir.path()).err);
    EXPECT_EQ(os::fault::calls(Op::Stat), 3u);
    EXPECT_EQ(os::fault::injected(), 1u);
}

TEST_F(FaultInjection, PersistentFaultFailsEveryLaterCall) {
    os::fault::failCall(Op::Stat, 2, Error::make("injected"), true);
    EXPECT_FALSE(os::stat(dir.path()).err);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(os::stat(dir.path()).err.message(), "injected");
    EXPECT_FALSE(os::fullPath(dir.path()).err);  // other operations are spared
    EXPECT_EQ(os::fault::injected(), 3u);
}

TEST_F(FaultInjection, AnyCountsCallsOfEveryKind) {
    os::fault::failCall(Op::Any, 3, Error::system(ErrorKind::AccessDenied, "denied", 5));
    EXPECT_FALSE(os::stat(dir.path()).err);
    EXPECT_FALSE(os::fullPath(dir.path()).err);
    auto listed = os::listDir(dir.path());
    EXPECT_EQ(listed.err.kind(), ErrorKind::AccessDenied);
    EXPECT_EQ(os::fault::calls(Op::Any), 3u);
    EXPECT_EQ(os::fault::calls(Op::ListDir), 1u);
}

TEST_F(FaultInjection, AFaultAfterTheEffectLetsTheCallActThenReportsIt) {
    test::writeFile(dir / "a.txt", "a");
    auto folder = os::openFolder(dir.path(), os::AtPath::Refuse);
    ASSERT_FALSE(folder.err) << folder.err.message();
    os::fault::failAfterEffect(Op::Rename, 1, Error::make("after the rename"));
    EXPECT_EQ(os::renameIn(folder.value, "a.txt", "b.txt").message(), "after the rename");
    EXPECT_FALSE(test::exists(dir / "a.txt"));
    EXPECT_EQ(test::readFile(dir / "b.txt"), "a");

    os::fault::reset();
    os::fault::failAfterEffect(Op::Write, 1, Error::make("cut short"));
    auto file = os::openFileIn(folder.value, "c.txt", os::FileMode::CreateNew);
    ASSERT_FALSE(file.err) << file.err.message();
    EXPECT_EQ(os::writeAll(file.value, "abcdef", 6).message(), "cut short");
    EXPECT_FALSE(os::writeAll(file.value, "gh", 2));  // the next write is whole
    EXPECT_FALSE(os::close(file.value));
    EXPECT_EQ(test::readFile(dir / "c.txt"), "abcgh");
    EXPECT_EQ(os::fault::injected(), 1u);
}

TEST_F(FaultInjection, FailedCloseStillReleasesTheHandle) {
    auto f = os::openReadWrite(dir / "x");
    ASSERT_FALSE(f.err);
    os::fault::failCall(Op::Close, 1, Error::make("injected"));
    EXPECT_EQ(os::close(f.value).message(), "injected");
    EXPECT_FALSE(f.value.isOpen());
    // The handle is really gone: the file can be removed at once, even on Windows.
    EXPECT_FALSE(os::removeFile(dir / "x"));
}

TEST_F(FaultInjection, BeforeCallRunsAnActionAndResetDisarms) {
    int ran = 0;
    os::fault::beforeCall(Op::Stat, 2, [&] { ++ran; });
    (void)os::stat(dir.path());
    EXPECT_EQ(ran, 0);
    (void)os::stat(dir.path());
    EXPECT_EQ(ran, 1);
    (void)os::stat(dir.path());
    EXPECT_EQ(ran, 1);
    os::fault::failCall(Op::Stat, 1, Error::make("injected"), true);
    os::fault::reset();
    EXPECT_FALSE(os::stat(dir.path()).err);
    EXPECT_EQ(os::fault::calls(Op::Stat), 1u);
}

}  // namespace
}  // namespace qm
