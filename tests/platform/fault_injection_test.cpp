#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "platform/fault_injection.h"
#ifdef _WIN32
#include "platform/wide.h"
#include "platform/wine.h"
#endif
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
    EXPECT_FALSE(os::stat(dir.path()).error());
    EXPECT_EQ(os::stat(dir.path()).error().message(), "injected");
    EXPECT_FALSE(os::stat(dir.path()).error());
    EXPECT_EQ(os::fault::calls(Op::Stat), 3u);
    EXPECT_EQ(os::fault::injected(), 1u);
}

TEST_F(FaultInjection, PersistentFaultFailsEveryLaterCall) {
    os::fault::failCall(Op::Stat, 2, Error::make("injected"), true);
    EXPECT_FALSE(os::stat(dir.path()).error());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(os::stat(dir.path()).error().message(), "injected");
    EXPECT_FALSE(os::fullPath(dir.path()).error());  // other operations are spared
    EXPECT_EQ(os::fault::injected(), 3u);
}

TEST_F(FaultInjection, AnyCountsCallsOfEveryKind) {
    os::fault::failCall(Op::Any, 3, Error::system(ErrorKind::AccessDenied, "denied", 5));
    EXPECT_FALSE(os::stat(dir.path()).error());
    EXPECT_FALSE(os::fullPath(dir.path()).error());
    auto listed = os::listDir(dir.path());
    EXPECT_EQ(listed.error().kind(), ErrorKind::AccessDenied);
    EXPECT_EQ(os::fault::calls(Op::Any), 3u);
    EXPECT_EQ(os::fault::calls(Op::ListDir), 1u);
}

TEST_F(FaultInjection, AFaultAfterTheEffectLetsTheCallActThenReportsIt) {
    test::writeFile(dir / "a.txt", "a");
    auto folder = os::openFolder(dir.path(), os::AtPath::Refuse);
    ASSERT_FALSE(folder.error()) << folder.error().message();
    os::fault::failAfterEffect(Op::Rename, 1, Error::make("after the rename"));
    EXPECT_EQ(os::renameIn(folder.value(), "a.txt", "b.txt").message(), "after the rename");
    EXPECT_FALSE(test::exists(dir / "a.txt"));
    EXPECT_EQ(test::readFile(dir / "b.txt"), "a");

    os::fault::reset();
    os::fault::failAfterEffect(Op::Write, 1, Error::make("cut short"));
    auto file = os::openFileIn(folder.value(), "c.txt", os::FileMode::CreateNew);
    ASSERT_FALSE(file.error()) << file.error().message();
    EXPECT_EQ(os::writeAll(file.value(), "abcdef", 6).message(), "cut short");
    EXPECT_FALSE(os::writeAll(file.value(), "gh", 2));  // the next write is whole
    EXPECT_FALSE(os::close(file.value()));
    EXPECT_EQ(test::readFile(dir / "c.txt"), "abcgh");
    EXPECT_EQ(os::fault::injected(), 1u);
}

TEST_F(FaultInjection, FailedCloseStillReleasesTheHandle) {
    auto f = os::openReadWrite(dir / "x");
    ASSERT_FALSE(f.error());
    os::fault::failCall(Op::Close, 1, Error::make("injected"));
    EXPECT_EQ(os::close(f.value()).message(), "injected");
    EXPECT_FALSE(f.value().isOpen());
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
    EXPECT_FALSE(os::stat(dir.path()).error());
    EXPECT_EQ(os::fault::calls(Op::Stat), 1u);
}

TEST_F(FaultInjection, EachCallHasItsOwnKindAndCountsInItsGroup) {
    test::writeFile(dir / "a.txt", "a");
    auto folder = os::openFolder(dir.path(), os::AtPath::Refuse);
    ASSERT_FALSE(folder.error()) << folder.error().message();
    os::fault::reset();
    os::fault::failCall(Op::StatFollow, 1, Error::make("follow failed"));
    EXPECT_FALSE(os::stat(dir / "a.txt").error());
    EXPECT_FALSE(os::statIn(folder.value(), "a.txt").error());
    EXPECT_EQ(os::statFollow(dir / "a.txt").error().message(), "follow failed");
    EXPECT_FALSE(os::statFollow(dir / "a.txt").error());
    EXPECT_EQ(os::fault::calls(Op::StatPath), 1u);
    EXPECT_EQ(os::fault::calls(Op::StatIn), 1u);
    EXPECT_EQ(os::fault::calls(Op::StatFollow), 2u);
    EXPECT_EQ(os::fault::calls(Op::Stat), 4u);

    // The group's nth call, whichever of its kinds makes it.
    os::fault::reset();
    os::fault::failCall(Op::Rename, 2, Error::make("second rename"));
    EXPECT_FALSE(os::renameIn(folder.value(), "a.txt", "b.txt"));
    EXPECT_EQ(os::renameReplace(dir / "b.txt", dir / "c.txt").message(), "second rename");
    EXPECT_EQ(os::fault::calls(Op::RenameIn), 1u);
    EXPECT_EQ(os::fault::calls(Op::RenamePath), 1u);
    EXPECT_EQ(os::fault::calls(Op::Rename), 2u);
    EXPECT_TRUE(test::exists(dir / "b.txt"));
    for (int k = 0; k < static_cast<int>(Op::Count); ++k) {
        const Op op = static_cast<Op>(k);
        EXPECT_STRNE(os::opName(op), "?") << k;
        EXPECT_EQ(os::groupOf(os::groupOf(op)), os::groupOf(op)) << os::opName(op);
    }
}

// A sharing violation as the system gives it: another program holds the file.
Error injectedHold() {
#ifdef _WIN32
    return Error::system(ErrorKind::Held, "injected sharing violation", ERROR_SHARING_VIOLATION);
#else
    return Error::system(ErrorKind::Held, "injected sharing violation", 0);
#endif
}

// The injected answer is judged as the system's own would be: a hold met on
// the first try is waited out, and the second try does the rename.
TEST_F(FaultInjection, AHoldInjectedOnTheFirstTryIsRetriedAndTheCallSucceeds) {
    test::writeFile(dir / "a.txt", "a");
    test::writeFile(dir / "c.txt", "c");
    auto folder = os::openFolder(dir.path(), os::AtPath::Refuse);
    ASSERT_FALSE(folder.error()) << folder.error().message();
    os::fault::reset();
    os::fault::failCall(Op::RenameIn, 1, injectedHold());
    EXPECT_FALSE(os::renameIn(folder.value(), "a.txt", "b.txt"));
    EXPECT_EQ(os::fault::calls(Op::RenameIn), 2u);
    EXPECT_EQ(os::fault::injected(), 1u);
    EXPECT_FALSE(test::exists(dir / "a.txt"));
    EXPECT_EQ(test::readFile(dir / "b.txt"), "a");

    os::fault::reset();
    os::fault::failCall(Op::RenamePath, 1, injectedHold());
    EXPECT_FALSE(os::renameReplace(dir / "b.txt", dir / "c.txt"));
    EXPECT_EQ(os::fault::calls(Op::RenamePath), 2u);
    EXPECT_EQ(test::readFile(dir / "c.txt"), "a");

    os::fault::reset();
    os::fault::failCall(Op::RemoveIn, 1, injectedHold());
    EXPECT_FALSE(os::removeIn(folder.value(), "c.txt"));
    EXPECT_EQ(os::fault::calls(Op::RemoveIn), 2u);
    EXPECT_FALSE(test::exists(dir / "c.txt"));

    // Another fault is no hold: it is reported at once.
    test::writeFile(dir / "d.txt", "d");
    os::fault::reset();
    os::fault::failCall(Op::RenameIn, 1, Error::system(ErrorKind::Other, "injected I/O error", 5));
    EXPECT_EQ(os::renameIn(folder.value(), "d.txt", "e.txt").message(), "injected I/O error");
    EXPECT_EQ(os::fault::calls(Op::RenameIn), 1u);
    EXPECT_EQ(test::readFile(dir / "d.txt"), "d");
}

// A hold that never ends: the retries run out and the last answer stands.
TEST_F(FaultInjection, AnInjectedHoldThatOutlastsTheRetriesIsReported) {
    test::writeFile(dir / "a.txt", "a");
    auto folder = os::openFolder(dir.path(), os::AtPath::Refuse);
    ASSERT_FALSE(folder.error()) << folder.error().message();
    os::fault::reset();
    os::fault::failCall(Op::RenameIn, 1, injectedHold(), true);
    const Error e = os::renameIn(folder.value(), "a.txt", "b.txt");
    EXPECT_EQ(e.message(), "injected sharing violation");
    EXPECT_EQ(e.kind(), ErrorKind::Held);
    EXPECT_GT(os::fault::calls(Op::RenameIn), 2u);
    EXPECT_EQ(os::fault::injected(), os::fault::calls(Op::RenameIn));
    EXPECT_EQ(test::readFile(dir / "a.txt"), "a");
    EXPECT_FALSE(test::exists(dir / "b.txt"));

    // A test may stand for such a hold without waiting: one try, then its answer.
    os::fault::reset();
    os::fault::failCall(Op::RenameIn, 1, injectedHold(), true);
    os::fault::shortenHoldRetries(std::chrono::milliseconds(0));
    EXPECT_EQ(os::renameIn(folder.value(), "a.txt", "b.txt").message(), "injected sharing violation");
    EXPECT_EQ(os::fault::calls(Op::RenameIn), 1u);
    os::fault::reset();
    EXPECT_EQ(os::fault::holdRetryWindow(), std::chrono::milliseconds(2000));
    EXPECT_FALSE(os::renameIn(folder.value(), "a.txt", "b.txt"));
}

// A hold reported after the change was made: the retry finds it done (the
// source gone, the name taken) and the caller hears the hold, not "not
// found" or "exists", and finds the change made.
TEST_F(FaultInjection, AHoldReportedAfterTheChangeIsNotRetriedIntoAnotherError) {
    auto folder = os::openFolder(dir.path(), os::AtPath::Refuse);
    ASSERT_FALSE(folder.error()) << folder.error().message();
    test::writeFile(dir / "a.txt", "a");
    test::writeFile(dir / "gone.txt", "g");
    struct Case {
        const char* name;
        Op op;
        std::function<Error()> call;
        std::function<void()> expectDone;
    } cases[] = {
        {"rename", Op::RenameIn, [&] { return os::renameIn(folder.value(), "a.txt", "b.txt"); },
         [&] { EXPECT_EQ(test::readFile(dir / "b.txt"), "a"); EXPECT_FALSE(test::exists(dir / "a.txt")); }},
        {"rename by path", Op::RenamePath, [&] { return os::renameReplace(dir / "b.txt", dir / "c.txt"); },
         [&] { EXPECT_EQ(test::readFile(dir / "c.txt"), "a"); }},
        {"create", Op::OpenInCreate,
         [&] { return os::openFileIn(folder.value(), "new.txt", os::FileMode::CreateNew).error(); },
         [&] { EXPECT_TRUE(test::exists(dir / "new.txt")); }},
        {"remove", Op::RemoveIn, [&] { return os::removeIn(folder.value(), "gone.txt"); },
         [&] { EXPECT_FALSE(test::exists(dir / "gone.txt")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        os::fault::reset();
        os::fault::failAfterEffect(c.op, 1, injectedHold());
        const Error e = c.call();
        EXPECT_EQ(e.kind(), ErrorKind::Held) << e.message();
        EXPECT_EQ(e.message(), "injected sharing violation");
        c.expectDone();
    }
}

// An open that took effect and reported a failure made its file and gave its handle back.
TEST_F(FaultInjection, AnOpenFailedAfterItsEffectGivesItsHandleBack) {
    auto folder = os::openFolder(dir.path(), os::AtPath::Refuse);
    ASSERT_FALSE(folder.error()) << folder.error().message();
    os::fault::reset();
    os::fault::failAfterEffect(Op::OpenInCreate, 1, Error::make("after the open"));
    auto file = os::openFileIn(folder.value(), "new.txt", os::FileMode::CreateNew);
    EXPECT_EQ(file.error().message(), "after the open");
    EXPECT_FALSE(file.ok());
    EXPECT_TRUE(test::exists(dir / "new.txt"));
    EXPECT_EQ(os::fault::calls(Op::Close), 0u);
    // No handle is left on it: the name goes at once, even on Windows.
    EXPECT_FALSE(os::removeIn(folder.value(), "new.txt"));
    EXPECT_FALSE(test::exists(dir / "new.txt"));

    // An open for reading checks what it reached (under Wine, the folder's
    // entry too) before the fault is reported, and gives that handle back as well.
    test::writeFile(dir / "old.txt", "old");
    os::fault::reset();
    os::fault::failAfterEffect(Op::OpenInRead, 1, Error::make("after the open"));
    auto read = os::openFileIn(folder.value(), "old.txt", os::FileMode::Read);
    EXPECT_EQ(read.error().message(), "after the open");
    EXPECT_FALSE(read.ok());
    EXPECT_FALSE(os::removeIn(folder.value(), "old.txt"));
    EXPECT_FALSE(test::exists(dir / "old.txt"));
}

#ifdef _WIN32
DWORD attributesOf(const std::string& path) { return GetFileAttributesW(os::widen(path).c_str()); }

// A read-only file is removed by clearing its flag and trying once more;
// when the second try fails (here by the hook), the flag is put back and
// the file stays. Windows only: nothing else has a flag that refuses removal.
TEST_F(FaultInjection, TheReadOnlyRetryOfARemovalRunsUnderAFault) {
    auto folder = os::openFolder(dir.path(), os::AtPath::Refuse);
    ASSERT_FALSE(folder.error()) << folder.error().message();
    struct Case {
        const char* name;
        Op op;
        std::function<Error()> remove;
    };
    std::vector<Case> cases = {{"by path", Op::RemovePath, [&] { return os::removeFile(dir / "ro.txt"); }}};
    // Windows 10's POSIX-semantics deletion ignores the flag in one try;
    // Wine has none, and its plain deletion meets the flag.
    if (os::runningUnderWine()) {
        cases.push_back({"in a held folder", Op::RemoveIn, [&] { return os::removeIn(folder.value(), "ro.txt"); }});
    }
    for (const Case& c : cases) {
        test::writeFile(dir / "ro.txt", "kept");
        ASSERT_TRUE(SetFileAttributesW(os::widen(dir / "ro.txt").c_str(), FILE_ATTRIBUTE_READONLY)) << c.name;
        // The first try is refused, the second (after the flag went) injected to fail.
        os::fault::reset();
        os::fault::failCall(c.op, 2, Error::system(ErrorKind::Other, "injected I/O error", 5));
        const Error failed = c.remove();
        EXPECT_EQ(failed.message(), "injected I/O error") << c.name;
        EXPECT_EQ(os::fault::calls(c.op), 2u) << c.name;
        EXPECT_EQ(test::readFile(dir / "ro.txt"), "kept") << c.name;
        EXPECT_NE(attributesOf(dir / "ro.txt") & FILE_ATTRIBUTE_READONLY, 0u) << c.name;
        // Without the fault the same two tries remove it.
        os::fault::reset();
        EXPECT_FALSE(c.remove()) << c.name;
        EXPECT_EQ(os::fault::calls(c.op), 2u) << c.name;
        EXPECT_FALSE(test::exists(dir / "ro.txt")) << c.name;
    }
}
#endif

}  // namespace
}  // namespace qm
