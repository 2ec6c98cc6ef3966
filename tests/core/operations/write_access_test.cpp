// Whether the installer may create files where it will write, asked before
// anything is written, and what the window makes of the answer.
#include <gtest/gtest.h>

#include "base/path_lexical.h"
#include "core/operations/write_access.h"
#include "platform/fault_injection.h"
#include "support/install_fixture.h"

namespace qm {
namespace {

using os::Op;

class WriteAccess : public ::testing::Test, public test::InstallFixture {
protected:
    void SetUp() override { os::fault::reset(); }
    void TearDown() override { os::fault::reset(); }
    std::string root() const { return mods() + "/Talvrin/Talvrin.mpq/data"; }
};

TEST_F(WriteAccess, WritableFoldersPassAndKeepNoProbe) {
    const auto before = files(dir.path());
    AccessCheck check = checkWriteAccess(installer(), root());
    EXPECT_FALSE(check.err) << check.err.message();
    EXPECT_EQ(check.Folder, "");
    EXPECT_EQ(files(dir.path()), before);
    EXPECT_FALSE(test::exists(installer() + "/backups"));
}

// Whatever fails once the probe's file exists, the file is gone afterwards.
TEST_F(WriteAccess, AProbeThatFailsAfterMakingItsFileLeavesNothing) {
    const auto before = files(dir.path());
    struct Case {
        const char* name;
        Op op;
        uint64_t nth;
    } cases[] = {
        {"the target's probe cannot be closed", Op::Close, 1},
        {"the backups' probe cannot be closed", Op::Close, 2},
        {"no file can be removed", Op::Remove, 1},
    };
    for (const Case& c : cases) {
        os::fault::reset();
        os::fault::failCall(c.op, c.nth, Error::make("injected"), true);
        AccessCheck check = checkWriteAccess(installer(), root());
        // A failed closing is reported; the probe needs no removal of its own.
        EXPECT_EQ(check.err.contains("injected"), c.op == Op::Close) << c.name << ": " << check.err.message();
        EXPECT_EQ(files(dir.path()), before) << c.name;
    }
}

TEST_F(WriteAccess, TheFirstRefusingFolderIsNamed) {
    struct Case {
        const char* name;
        uint64_t failingOpen;  // which probe's open fails: 1 the target's, 2 the backups'
        std::string folder;
    } cases[] = {
        {"target", 1, mods()},
        {"backups", 2, installer()},
    };
    for (const Case& c : cases) {
        os::fault::reset();
        os::fault::failCall(Op::OpenWrite, c.failingOpen, Error::system(ErrorKind::AccessDenied, "open: Access denied.", 5));
        AccessCheck check = checkWriteAccess(installer(), root());
        EXPECT_EQ(check.err.kind(), ErrorKind::AccessDenied) << c.name;
        EXPECT_EQ(cleanPath(check.Folder, kNativeStyle), cleanPath(c.folder, kNativeStyle)) << c.name;
    }
}

TEST(AccessVerdict, DeniedAccessOffersARestartOnlyWithoutAdministratorRights) {
    const Error denied = Error::system(ErrorKind::AccessDenied, "Access denied.", 5);
    const Error other = Error::system(ErrorKind::Other, "The device is not ready.", 21);
    const Error held = Error::system(ErrorKind::Held, "The process cannot access the file.", 32);
    const Error writeProtected = Error::system(ErrorKind::WriteProtected, "The media is write protected.", 19);
    struct Case {
        const Error* err;
        bool elevated;
        AccessVerdict verdict;
    } cases[] = {
        {nullptr, false, AccessVerdict::Proceed},
        {nullptr, true, AccessVerdict::Proceed},
        {&denied, false, AccessVerdict::OfferRestartAsAdministrator},
        {&denied, true, AccessVerdict::DeniedAsAdministrator},
        {&other, false, AccessVerdict::Failed},
        {&other, true, AccessVerdict::Failed},
        // Administrator rights cannot help a held file or a locked card.
        {&held, false, AccessVerdict::Held},
        {&held, true, AccessVerdict::Held},
        {&writeProtected, false, AccessVerdict::WriteProtected},
        {&writeProtected, true, AccessVerdict::WriteProtected},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(accessVerdict(c.err ? *c.err : Error(), c.elevated), c.verdict)
            << (c.err ? c.err->message() : "none") << " elevated " << c.elevated;
    }
}

#ifdef _WIN32
// Wine refuses writes to Z:\sys\kernel even to root: a real refusal.
TEST(WriteAccessWindows, AFolderThatRefusesWritesIsDenied) {
    AccessCheck check = checkWriteAccess("Z:\\tmp", "Z:\\sys\\kernel\\Talvrin\\Talvrin.mpq\\data");
    EXPECT_EQ(check.Folder, "Z:\\sys\\kernel");
    EXPECT_EQ(check.err.kind(), ErrorKind::AccessDenied) << check.err.message();
}
#endif

}  // namespace
}  // namespace qm
