// The installer's own leftovers beside the recorded files: a temporary file
// always goes, a fallback file only when its bytes are kept in a complete
// backup or beside it, and a leftover of a success never blocks what follows.
#include <gtest/gtest.h>

#include <chrono>

#include <algorithm>

#include "base/path_lexical.h"
#include "core/files/file_write.h"
#include "core/operations/backup_store.h"
#include "core/operations/install_execution.h"
#include "core/operations/journal.h"
#include "core/operations/leftovers.h"
#include "core/operations/record_lifecycle.h"
#include "core/operations/restore.h"
#include "core/payload/catalogue.h"
#include "platform/fault_injection.h"
#include "support/interrupted.h"
#include "support/outcome_checks.h"

namespace qm {
namespace {

using os::Op;
using Leftovers = test::InstalledTarget;

// A write whose fallback file outlives it still succeeds; the operation that
// made it removes the file when it closes, or, when it cannot, the window's
// look for an interrupted operation before the next one does. Either way the
// next install is never blocked by a leftover of a success.
TEST_F(Leftovers, AFallbackFileOutlivingItsWriteNeverBlocksTheNextInstall) {
    struct Case {
        const char* name;
        bool persistent;  // every later removal fails too, at the close as well
    } cases[] = {
        {"removed when the operation closes", false},
        {"cleared before the next install", true},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(ExecuteInstall(installer(), plan(root, test::allShrines(true, true))).err) << c.name;
        ASSERT_EQ(files(root), before) << c.name;
        os::fault::reset();
        // The backup removes one file of its own; the next removal is that
        // of a write's fallback file.
        const InstallPlan toNext = plan(root, test::allShrines(false, false));
        size_t fallbacksThen = 0;  // looked at by name: the other writes go on meanwhile
        os::fault::beforeCall(Op::Remove, 2, [&] {
            for (const WriteOp& w : toNext.Writes) fallbacksThen += test::exists(under(root, w.Rel) + ".tlv_installer_old");
        });
        os::fault::failCall(Op::Remove, 2, Error::system(ErrorKind::Held, "remove: held", 32), c.persistent);
        // The fallback file's removal held past its retries, without waiting them out.
        os::fault::shortenHoldRetries(std::chrono::milliseconds(0));
        const InstallResult r = ExecuteInstall(installer(), toNext);
        const uint64_t failed = os::fault::injected();
        os::fault::reset();
        ASSERT_FALSE(r.err) << c.name << ": " << r.err.message();
        EXPECT_GT(fallbacksThen, 0u) << c.name;
        EXPECT_GE(failed, 1u) << c.name;
        std::vector<std::string> leftovers;
        (void)test::withoutLeftovers(files(root), &leftovers);
        EXPECT_EQ(r.LeftBehind.empty(), !c.persistent) << c.name;
        EXPECT_EQ(leftovers.empty(), !c.persistent) << c.name;

        // What the window does before any operation, then the next install.
        const JournalRead found = readInterrupted(installer());
        EXPECT_FALSE(found.present) << c.name;
        EXPECT_FALSE(found.err) << c.name << ": " << found.err.message();
        EXPECT_FALSE(test::exists(journalPath())) << c.name;
        const InstallResult again = ExecuteInstall(installer(), plan(root, test::allShrines(true, true)));
        EXPECT_FALSE(again.err) << c.name << ": " << again.err.message();
        EXPECT_TRUE(again.LeftBehind.empty()) << c.name;
        EXPECT_EQ(files(root), before) << c.name;  // no leftover either
    }
}

// A fallback file that an earlier failure left may hold the only copy of
// its bytes. An operation that leaves its path as it was removes it only
// when its bytes are kept elsewhere; these are not.
TEST_F(Leftovers, AFallbackFileBesideAPathLeftAsItWasIsRemovedOnlyWhenJudged) {
    const InstallResult second = ExecuteInstall(installer(), next);
    ASSERT_FALSE(second.err) << second.err.message();
    // The marker files are the same before and after the second install: the
    // restore of its backup leaves them as they are.
    const std::string marker = under(root, markerTextureRel(markerNames[0]));
    const std::string fallback = marker + ".tlv_installer_old";
    test::writeFile(fallback, "bytes no backup and no file beside holds");
    RestoreResult restored = RestoreBackup(installer(), root, second.BackupFolder);
    ASSERT_FALSE(restored.err) << restored.err.message();
    EXPECT_EQ(test::readFile(fallback), "bytes no backup and no file beside holds");
    EXPECT_TRUE(restored.LeftBehind.empty());
    EXPECT_FALSE(readJournal(installer()).present);
}
// Beside a cut-off install: the half-written temporary file may always go,
// the fallback file holding bytes the install's backup keeps may go, one
// holding the bytes beside it may go, and one holding bytes found nowhere
// else is kept and stops the clearing with nothing removed.
TEST_F(Leftovers, EachJudgedBeforeAnyIsRemoved) {
    const Journal j = interruptedInstall();
    const auto at = [&](size_t i, std::string_view suffix) {
        return cleanPath(under(root, next.Writes[i].Rel) + std::string(suffix), kNativeStyle);
    };
    test::writeFile(at(3, kInstallerOldSuffix), test::readFile(under(root, next.Writes[3].Rel)));
    std::vector<Leftover> removable;
    std::vector<std::string> kept;
    ASSERT_FALSE(judgeLeftovers(installer(), j, removable, kept));
    EXPECT_TRUE(kept.empty());
    std::vector<std::pair<std::string, bool>> found;
    for (const Leftover& l : removable) found.emplace_back(cleanPath(l.path, kNativeStyle), l.fallback);
    std::sort(found.begin(), found.end());
    std::vector<std::pair<std::string, bool>> expected{
        {at(10, kInstallerTmpSuffix), false}, {at(11, kInstallerOldSuffix), true}, {at(3, kInstallerOldSuffix), true}};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);

    const std::string foreign = at(13, kInstallerOldSuffix);
    test::writeFile(foreign, "bytes no backup holds");
    const test::Files withForeign = files(root);
    removable.clear();
    ASSERT_FALSE(judgeLeftovers(installer(), j, removable, kept));
    EXPECT_EQ(kept, std::vector<std::string>{foreign});
    EXPECT_EQ(removable.size(), 3u);
    kept.clear();
    EXPECT_TRUE(clearLeftovers(installer(), j, kept).contains(foreign));
    EXPECT_EQ(files(root), withForeign);

    test::removeTree(foreign);
    kept.clear();
    ASSERT_FALSE(clearLeftovers(installer(), j, kept));
    EXPECT_TRUE(kept.empty());
    std::vector<std::string> left;
    (void)test::withoutLeftovers(files(root), &left);
    EXPECT_TRUE(left.empty());
}

// A leftover that is no plain file is not the installer's: judging stops.
TEST_F(Leftovers, ALeftoverThatIsNoFileStopsTheJudging) {
    const Journal j = interruptedInstall();
    test::makeDirs(under(root, next.Writes[13].Rel) + std::string(kInstallerTmpSuffix));
    std::vector<Leftover> removable;
    std::vector<std::string> kept;
    EXPECT_TRUE(judgeLeftovers(installer(), j, removable, kept).contains("leftover is not a plain file"));
}

}  // namespace
}  // namespace qm
