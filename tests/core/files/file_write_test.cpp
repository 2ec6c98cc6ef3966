#include <gtest/gtest.h>

#include <functional>

#include "core/files/file_write.h"
#include "core/files/fingerprint.h"
#include "platform/fault_injection.h"
#include "support/power_cut.h"
#include "support/temp_dir.h"

namespace qm {
namespace {

using os::Op;

class FileWrite : public ::testing::Test {
protected:
    void SetUp() override { os::fault::reset(); }
    void TearDown() override { os::fault::reset(); }

    std::string target() const { return dir / "mod.mpq/data/hd/x.json"; }
    std::string tmp() const { return target() + ".tlv_installer_tmp"; }
    std::string old() const { return target() + ".tlv_installer_old"; }
    std::string kept() const { return target() + ".tlv_installer_replaced"; }

    test::TempDir dir;
};

TEST_F(FileWrite, CreatesTheFolderChainAndTheFile) {
    ASSERT_FALSE(atomicWrite(dir.path(), target(), "new"));
    EXPECT_EQ(test::readFile(target()), "new");
    EXPECT_FALSE(test::exists(tmp()));
    EXPECT_FALSE(test::exists(old()));
}

TEST_F(FileWrite, ReplacesAnExistingTargetWithoutLeftovers) {
    test::writeFile(target(), "previous");
    ASSERT_FALSE(atomicWrite(dir.path(), target(), "new bytes"));
    EXPECT_EQ(test::readFile(target()), "new bytes");
    EXPECT_FALSE(test::exists(tmp()));
    EXPECT_FALSE(test::exists(old()));
}

TEST_F(FileWrite, AFingerprintGivenWithTheBytesIsTheOneTheFileIsHeldAgainst) {
    test::writeFile(target(), "previous");
    ASSERT_FALSE(atomicWrite(dir.path(), target(), "new", hashBytes("new")));
    EXPECT_EQ(test::readFile(target()), "new");
    // Bytes that are not those of the fingerprint never take the target's name.
    EXPECT_EQ(atomicWrite(dir.path(), target(), "other", hashBytes("new")).message(), "tmp hash mismatch");
    EXPECT_EQ(test::readFile(target()), "new");
    EXPECT_FALSE(test::exists(tmp()));
    EXPECT_FALSE(test::exists(old()));
}

TEST_F(FileWrite, EmptyDataMakesAnEmptyFile) {
    ASSERT_FALSE(atomicWrite(dir.path(), target(), ""));
    EXPECT_TRUE(test::exists(target()));
    EXPECT_EQ(test::readFile(target()), "");
}

TEST_F(FileWrite, NewTargetNeverMakesAFallbackFile) {
    // Fail the final fingerprint by changing the file right before it is read back.
    os::fault::beforeCall(Op::OpenRead, 2, [&] { test::writeFile(target(), "tampered"); });
    EXPECT_EQ(atomicWrite(dir.path(), target(), "new").message(), "final hash mismatch");
    EXPECT_FALSE(test::exists(target()));
    EXPECT_FALSE(test::exists(tmp()));
    EXPECT_FALSE(test::exists(old()));
}

TEST_F(FileWrite, FinalMismatchPutsThePreviousTargetBack) {
    test::writeFile(target(), "previous");
    os::fault::beforeCall(Op::OpenRead, 2, [&] { test::writeFile(target(), "tampered"); });
    EXPECT_EQ(atomicWrite(dir.path(), target(), "new").message(), "final hash mismatch");
    EXPECT_EQ(test::readFile(target()), "previous");
    EXPECT_FALSE(test::exists(tmp()));
    EXPECT_FALSE(test::exists(old()));
}

TEST_F(FileWrite, TmpMismatchRemovesTheTemporaryFile) {
    test::writeFile(target(), "previous");
    os::fault::beforeCall(Op::OpenRead, 1, [&] { test::writeFile(tmp(), "tampered"); });
    EXPECT_EQ(atomicWrite(dir.path(), target(), "new").message(), "tmp hash mismatch");
    EXPECT_EQ(test::readFile(target()), "previous");
    EXPECT_FALSE(test::exists(tmp()));
    EXPECT_FALSE(test::exists(old()));
}

TEST_F(FileWrite, LeftoversBlockTheWriteAndStayUntouched) {
    struct Case {
        bool tmpLeft, oldLeft;
        const char* message;
    } cases[] = {
        {true, false, "stale installer tmp exists"},
        {false, true, "stale installer old exists"},
        {true, true, "stale installer tmp exists"},
    };
    for (const Case& c : cases) {
        test::TempDir fresh;
        const std::string t = fresh / "x.json";
        test::writeFile(t, "previous");
        if (c.tmpLeft) test::writeFile(t + ".tlv_installer_tmp", "left tmp");
        if (c.oldLeft) test::writeFile(t + ".tlv_installer_old", "left old");
        // The message names the leftover, so that the player knows what to remove.
        const std::string leftover = t + (std::string(c.message).find("tmp") != std::string::npos ? ".tlv_installer_tmp"
                                                                                                : ".tlv_installer_old");
        EXPECT_EQ(atomicWrite(fresh.path(), t, "new").message(), std::string(c.message) + ": " + leftover);
        EXPECT_EQ(test::readFile(t), "previous");
        EXPECT_EQ(test::exists(t + ".tlv_installer_tmp"), c.tmpLeft);
        EXPECT_EQ(test::exists(t + ".tlv_installer_old"), c.oldLeft);
        if (c.tmpLeft) {
            EXPECT_EQ(test::readFile(t + ".tlv_installer_tmp"), "left tmp");
        }
        if (c.oldLeft) {
            EXPECT_EQ(test::readFile(t + ".tlv_installer_old"), "left old");
        }
    }
}

// Each failing step against the leftovers it may leave: the target keeps its
// previous bytes, and neither the temporary file nor the fallback file stays.
TEST_F(FileWrite, FailedStepsLeaveTheDocumentedState) {
    struct Case {
        Op op;
        uint64_t nth;
        const char* name;
    } cases[] = {
        {Op::OpenFolder, 1, "hold the folders"},
        {Op::Stat, 1, "query tmp"},
        {Op::Stat, 2, "query old"},
        {Op::OpenWrite, 1, "open tmp"},
        {Op::Write, 1, "write"},
        {Op::Flush, 1, "flush"},
        {Op::Close, 1, "close"},
        {Op::OpenRead, 1, "hash tmp"},
        {Op::Read, 1, "read tmp"},
        {Op::Stat, 3, "query target"},
        {Op::Rename, 1, "move target aside"},
        {Op::Rename, 2, "move tmp into place"},
        {Op::OpenRead, 2, "hash target"},
    };
    for (const Case& c : cases) {
        test::TempDir fresh;
        const std::string t = fresh / "x.json";
        test::writeFile(t, "previous");
        os::fault::reset();
        os::fault::failCall(c.op, c.nth, Error::make("injected"));
        const Error e = atomicWrite(fresh.path(), t, "new");
        os::fault::reset();
        EXPECT_EQ(e.message(), "injected") << c.name;
        EXPECT_EQ(test::readFile(t), "previous") << c.name;
        EXPECT_FALSE(test::exists(t + ".tlv_installer_tmp")) << c.name;
        EXPECT_FALSE(test::exists(t + ".tlv_installer_old")) << c.name;
    }
}

TEST_F(FileWrite, TargetThatCannotBeQueriedIsNotOverwritten) {
    test::writeFile(target(), "previous");
    os::fault::failCall(Op::Stat, 3, Error::system(ErrorKind::AccessDenied, "access denied", 5));
    EXPECT_EQ(atomicWrite(dir.path(), target(), "new").message(), "access denied");
    EXPECT_EQ(test::readFile(target()), "previous");
    EXPECT_FALSE(test::exists(tmp()));
}

TEST_F(FileWrite, FailedRenameBackKeepsTheFallbackFile) {
    test::writeFile(target(), "previous");
    // The rename into place fails and so does the rename back.
    os::fault::failCall(Op::Rename, 2, Error::make("injected"), true);
    EXPECT_EQ(atomicWrite(dir.path(), target(), "new").message(),
              "injected; putting the previous " + target() + " back failed too: injected");
    EXPECT_FALSE(test::exists(target()));
    EXPECT_EQ(test::readFile(old()), "previous");
    EXPECT_FALSE(test::exists(tmp()));
    os::fault::reset();
    // The only copy of the previous bytes now blocks the next write.
    EXPECT_EQ(atomicWrite(dir.path(), target(), "new").message(), "stale installer old exists: " + old());
}

// A disk or share may report a failure after the call took effect. Whichever
// call it is, the write ends as it was or as asked, and nothing of it is left
// in the way of the next write of the target.
TEST_F(FileWrite, ACallFailedAfterItsEffectLeavesNothingInTheWay) {
    struct Case {
        Op op;
        uint64_t nth;
        const char* name;
    } cases[] = {
        {Op::OpenInCreate, 1, "create tmp"}, {Op::Write, 1, "write"},           {Op::FlushFile, 1, "flush"},
        {Op::Close, 1, "close"},             {Op::RenameIn, 1, "move target aside"}, {Op::RenameIn, 2, "move tmp into place"},
        {Op::RemoveIn, 1, "remove the fallback"},
    };
    for (bool existed : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (existed ? ", over a file" : ", a new file"));
            test::TempDir fresh;
            const std::string t = fresh / "x.json";
            if (existed) test::writeFile(t, "previous");
            os::fault::reset();
            os::fault::failAfterEffect(c.op, c.nth, Error::make("injected after the effect"));
            const Error e = atomicWrite(fresh.path(), t, "new");
            const bool met = os::fault::injected() > 0;
            os::fault::reset();
            if (!met) continue;  // a new file is never moved aside
            if (e) {
                EXPECT_TRUE(e.contains("injected after the effect")) << e.message();
                if (existed) {
                    EXPECT_EQ(test::readFile(t), "previous");
                } else {
                    EXPECT_FALSE(test::exists(t));
                }
            } else {
                EXPECT_EQ(test::readFile(t), "new");
            }
            EXPECT_FALSE(test::exists(t + ".tlv_installer_tmp"));
            EXPECT_FALSE(test::exists(t + ".tlv_installer_old"));
            EXPECT_FALSE(atomicWrite(fresh.path(), t, "next"));
            EXPECT_EQ(test::readFile(t), "next");
        }
    }
}


class CopyVerified : public FileWrite {
protected:
    std::string source() const { return dir / "payload/a.particles"; }
    std::string dest() const { return dir / "backup/a.particles"; }
    std::string copyTmp() const { return dest() + ".tlv_copy_tmp"; }
};

TEST_F(CopyVerified, CopiesAndReplacesAnExistingDestination) {
    std::string data(3 * 1024 * 1024 + 7, 'x');
    data[12345] = '\0';
    test::writeFile(source(), data);
    test::writeFile(dest(), "older");
    auto copied = copyFileVerified(dir.path(), source(), dir.path(), dest());
    ASSERT_FALSE(copied.error());
    EXPECT_EQ(copied.value(), hashBytes(data));
    EXPECT_EQ(test::readFile(dest()), data);
    EXPECT_FALSE(test::exists(copyTmp()));
}

TEST_F(CopyVerified, ReusesALeftoverTemporaryCopy) {
    test::writeFile(source(), "abc");
    test::writeFile(copyTmp(), "a much longer leftover than the source");
    ASSERT_FALSE(copyFileVerified(dir.path(), source(), dir.path(), dest()).error());
    EXPECT_EQ(test::readFile(dest()), "abc");
    EXPECT_FALSE(test::exists(copyTmp()));
}

TEST_F(CopyVerified, SourceChangedWhileCopyingIsAMismatch) {
    test::writeFile(source(), "original");
    test::writeFile(dest(), "untouched");
    // The second open of the source is the fingerprint after the copy.
    os::fault::beforeCall(Op::OpenRead, 2, [&] { test::writeFile(source(), "changed"); });
    EXPECT_EQ(copyFileVerified(dir.path(), source(), dir.path(), dest()).error().message(), "copy hash mismatch");
    EXPECT_EQ(test::readFile(dest()), "untouched");
    EXPECT_FALSE(test::exists(copyTmp()));
}

// Every failure leaves the destination as it was and no temporary copy.
TEST_F(CopyVerified, FailuresReturnTheFirstErrorAndLeaveTheDestination) {
    struct Case {
        Op op;
        uint64_t nth;
        const char* name;
    } cases[] = {
        {Op::OpenRead, 1, "open source"}, {Op::OpenWrite, 1, "open tmp"}, {Op::Read, 1, "read source"},
        {Op::Write, 1, "write tmp"},      {Op::Flush, 1, "flush tmp"},    {Op::Close, 1, "close tmp"},
        {Op::OpenRead, 2, "hash source"}, {Op::OpenRead, 3, "hash tmp"},  {Op::Rename, 1, "rename"},
    };
    for (const Case& c : cases) {
        test::TempDir fresh;
        const std::string s = fresh / "s.bin", d = fresh / "d.bin";
        test::writeFile(s, "source bytes");
        test::writeFile(d, "dest bytes");
        os::fault::reset();
        os::fault::failCall(c.op, c.nth, Error::make("injected"));
        const Error e = copyFileVerified(fresh.path(), s, fresh.path(), d).error();
        os::fault::reset();
        EXPECT_EQ(e.message(), "injected") << c.name;
        EXPECT_EQ(test::readFile(d), "dest bytes") << c.name;
        EXPECT_FALSE(test::exists(d + ".tlv_copy_tmp")) << c.name;
    }
    // A failed write wins over the flush and close that follow it.
    test::writeFile(source(), "abc");
    test::makeDirs(dir / "backup");
    os::fault::failCall(Op::Write, 1, Error::make("write failed"));
    EXPECT_EQ(copyFileVerified(dir.path(), source(), dir.path(), dest()).error().message(), "write failed");
}

TEST_F(CopyVerified, MissingSourceIsNotFound) {
    test::makeDirs(dir / "backup");
    EXPECT_TRUE(copyFileVerified(dir.path(), dir / "none", dir.path(), dest()).error().isNotFound());
    EXPECT_FALSE(test::exists(copyTmp()));
}

// The durable replace of a file another program owns (a launcher's settings).
class DurableReplace : public FileWrite {
protected:
    void SetUp() override {
        FileWrite::SetUp();
        test::writeFile(target(), "previous");
    }
    Error replace(std::string_view data = "new bytes") const {
        return replaceFileDurably(dir.path(), target(), data, "previous");
    }
};

// Before every call of the seam the target is there, with its previous bytes
// or its new ones: one rename replaces it, and no fallback name is used.
TEST_F(DurableReplace, OneRenameAndTheNameIsNeverEmpty) {
    os::fault::reset();
    ASSERT_FALSE(replace());
    const uint64_t total = os::fault::calls(Op::Any);
    EXPECT_EQ(os::fault::calls(Op::Rename), 1u);
    EXPECT_EQ(os::fault::calls(Op::Flush), 2u);  // the temporary file's bytes, then the folder's entries
    for (uint64_t n = 1; n <= total; ++n) {
        test::writeFile(target(), "previous");
        os::fault::reset();
        std::string seen;
        os::fault::beforeCall(Op::Any, n, [&] { seen = test::readFile(target()); });
        ASSERT_FALSE(replace()) << "call " << n;
        EXPECT_TRUE(seen == "previous" || seen == "new bytes") << "before call " << n << ": " << seen;
        EXPECT_FALSE(test::exists(old())) << "call " << n;
    }
    EXPECT_EQ(test::readFile(target()), "new bytes");
    EXPECT_FALSE(test::exists(tmp()));
    EXPECT_FALSE(test::exists(kept()));
}

// Once it has returned, a power cut keeps the new bytes and takes nothing
// back: the rename's folder entry was forced to the disk.
TEST_F(DurableReplace, APowerCutOnceItReturnsKeepsTheNewBytes) {
    {
        test::PowerCut power({dir.path()});
        ASSERT_FALSE(replace());
        EXPECT_EQ(power.cut().total(), 0u);
    }
    EXPECT_EQ(test::readFile(target()), "new bytes");
}

// A temporary file left by a replace that was cut off is removed first; a
// link of that name is refused and stays, and nothing is written through it.
TEST_F(DurableReplace, ALeftoverTemporaryFileIsRemovedAndALinkRefused) {
    test::writeFile(tmp(), "a much longer leftover of an earlier replace");
    test::writeFile(kept(), "the second name an earlier replace left");
    ASSERT_FALSE(replace());
    EXPECT_EQ(test::readFile(target()), "new bytes");
    EXPECT_FALSE(test::exists(tmp()));
    EXPECT_FALSE(test::exists(kept()));

    test::writeFile(target(), "previous");
    test::writeFile(dir / "bait.txt", "bait");
    if (!test::makeFileLink(dir / "bait.txt", tmp())) GTEST_SKIP() << "this system does not let the test create links";
    EXPECT_TRUE(replace().contains("reparse point is not allowed"));
    EXPECT_EQ(test::readFile(target()), "previous");
    EXPECT_EQ(test::readFile(dir / "bait.txt"), "bait");
    EXPECT_TRUE(test::exists(tmp()));
}

// A target another program wrote since it was read is left as that program
// wrote it; the folder of a target that is gone is not made.
TEST_F(DurableReplace, AChangedOrMissingTargetIsLeftAlone) {
    test::writeFile(target(), "the launcher's own write");
    EXPECT_EQ(replace().message(), target() + " changed since it was read");
    EXPECT_EQ(test::readFile(target()), "the launcher's own write");
    EXPECT_FALSE(test::exists(tmp()));

    const std::string elsewhere = dir / "gone/settings.json";
    EXPECT_TRUE(replaceFileDurably(dir.path(), elsewhere, "new", "previous").isNotFound());
    EXPECT_FALSE(test::exists(dir / "gone"));
}

// A failure once the rename is done (the rename itself reporting one, the
// new file not proven, the folder not flushed) puts the previous bytes back
// by the same single rename; when that fails too the error says so.
TEST_F(DurableReplace, AFailureAfterTheRenamePutsThePreviousBytesBack) {
    struct Case {
        const char* name;
        std::function<void()> arm;
    } cases[] = {
        {"rename reported failed", [] { os::fault::failAfterEffect(Op::Rename, 1, Error::make("injected")); }},
        {"new file not proven", [] { os::fault::failCall(Op::OpenRead, 3, Error::make("injected")); }},
        {"folder not flushed", [] { os::fault::failCall(Op::Flush, 2, Error::make("injected")); }},
    };
    for (const Case& c : cases) {
        test::writeFile(target(), "previous");
        os::fault::reset();
        c.arm();
        EXPECT_EQ(replace().message(), "injected") << c.name;
        os::fault::reset();
        EXPECT_EQ(test::readFile(target()), "previous") << c.name;
        EXPECT_FALSE(test::exists(tmp())) << c.name;
    }
    test::writeFile(target(), "previous");
    // The file goes back from its second name; when that rename is refused,
    // its bytes are written back; when that fails too the error says so.
    os::fault::failAfterEffect(Op::Rename, 1, Error::make("injected"));
    os::fault::failCall(Op::Rename, 2, Error::make("refused"));
    EXPECT_EQ(replace().message(), "injected");
    os::fault::reset();
    EXPECT_EQ(test::readFile(target()), "previous");
    EXPECT_FALSE(test::exists(kept()));
    os::fault::failAfterEffect(Op::Rename, 1, Error::make("injected"));
    os::fault::failCall(Op::Rename, 2, Error::make("refused"));
    os::fault::failCall(Op::Rename, 3, Error::make("refused"));
    EXPECT_EQ(replace().message(), "injected; putting the previous " + target() + " back failed too: refused");
    os::fault::reset();
    EXPECT_EQ(test::readFile(target()), "new bytes");
    EXPECT_FALSE(test::exists(tmp()));
}

// The launcher writes its file right after the rename: the check finds bytes
// that are neither ours nor the previous ones, and they stay as it wrote them.
TEST_F(DurableReplace, ALaunchersWriteAfterTheRenameIsNeverOverwritten) {
    os::fault::beforeCall(Op::OpenRead, 3, [&] { test::writeFile(target(), "the launcher's own"); });
    const Error e = replace();
    os::fault::reset();
    EXPECT_EQ(e.message(), "final hash mismatch; " + target() + " was changed by another program meanwhile and is left as it is");
    EXPECT_EQ(test::readFile(target()), "the launcher's own");
    EXPECT_FALSE(test::exists(tmp()));
}

// The launcher writes into its file in place between the check and the
// rename: the file, its write in it, goes back and the replace fails. On a
// volume without hard links nothing can see that write, and the replace
// goes on as before.
TEST_F(DurableReplace, ALaunchersWriteBeforeTheRenameIsKept) {
    os::fault::beforeCall(Op::Rename, 1, [&] { test::writeFile(target(), "the launcher's own"); });
    const Error e = replace();
    os::fault::reset();
    EXPECT_EQ(e.message(), target() + " was changed by another program meanwhile and is left as it is");
    EXPECT_EQ(test::readFile(target()), "the launcher's own");
    EXPECT_FALSE(test::exists(tmp()));
    EXPECT_FALSE(test::exists(kept()));

    // The launcher writes the name again after the rename: its latest stays.
    test::writeFile(target(), "previous");
    // Before the second name is read: the launcher's first write went into
    // the file the rename replaced, its latest under the name.
    os::fault::beforeCall(Op::OpenRead, 4, [&] {
        test::writeFile(kept(), "the launcher's first");
        test::writeFile(target(), "the launcher's latest");
    });
    EXPECT_EQ(replace().message(), target() + " was changed by another program meanwhile and is left as it is");
    os::fault::reset();
    EXPECT_EQ(test::readFile(target()), "the launcher's latest");
    EXPECT_FALSE(test::exists(kept()));

    test::writeFile(target(), "previous");
    os::fault::failCall(Op::LinkIn, 1, Error::make("links are not supported here"));
    EXPECT_FALSE(replace());
    os::fault::reset();
    EXPECT_EQ(test::readFile(target()), "new bytes");
    EXPECT_FALSE(test::exists(kept()));
}

// A rename refused before its effect, as when the launcher holds its file
// without delete sharing, leaves the target alone and takes nothing back.
TEST_F(DurableReplace, ARenameRefusedLeavesTheTargetAsItWas) {
    os::fault::failCall(Op::Rename, 1, Error::make("held"));
    EXPECT_EQ(replace().message(), "held");
    EXPECT_EQ(os::fault::calls(Op::Rename), 1u);
    EXPECT_EQ(test::readFile(target()), "previous");
    EXPECT_FALSE(test::exists(tmp()));
}

}  // namespace
}  // namespace qm
