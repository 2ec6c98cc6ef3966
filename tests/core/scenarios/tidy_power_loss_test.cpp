// The power goes at a call of a tidying of old backups: every call is cut
// in turn, what the disk did not hold yet is taken back, and the next start
// follows. Each backup must then be listed whole or gone, none the rule
// keeps may be gone, one the tidying reported deleted stays gone, and the
// next start and tidying leave exactly the kept ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "core/operations/backup_deletion.h"
#include "platform/fault_injection.h"
#include "support/old_backups.h"
#include "support/power_cut.h"
#include "support/sweep_tally.h"
#include "support/swept_targets.h"
#include "support/temp_dir.h"

namespace qm {
namespace {

using os::Op;

// Cut after the rename that takes a backup out of the list, nothing on the
// disk may bring it back: the player was told it is gone.
std::string reportedGoneProblem(const test::OldBackups& f, const DeletionResult& done) {
    auto listed = ListBackups(f.installer);
    if (!listed.ok()) return "the listing fails: " + listed.error().message();
    for (const BackupInfo& b : listed.value()) {
        if (std::find(done.Deleted.begin(), done.Deleted.end(), b.Folder) != done.Deleted.end()) {
            return "a backup reported deleted is listed again: " + b.Folder;
        }
    }
    return "";
}

TEST(PowerLoss, TidyingLeavesEachBackupListedWholeOrGone) {
    test::TempDir dir;
    test::OldBackups f(dir.path());
    const std::vector<BackupInfo> offered = currentTidyOffer(f.installer).value().Offered;
    ASSERT_EQ(offered.size(), f.offered.size());
    const test::FolderImage start = test::captureFolder(dir.path());
    const std::vector<std::string> disks = {f.installer};
    uint64_t total = 0, recorded = 0;
    {
        os::fault::reset();
        test::PowerCut power(disks);
        const DeletionResult done = DeleteBackups(f.installer, offered);
        total = os::fault::calls(Op::Any);
        recorded = power.recorded();
        os::fault::reset();
        ASSERT_FALSE(done.err) << done.err.message();
    }
    const uint64_t stride = test::strideFromEnvironment(1, 3, 11);
    std::vector<uint64_t> cuts;
    for (uint64_t n = 1; n <= total; n += stride) cuts.push_back(n);
    cuts.push_back(total + 1);
    test::SweepTally t;
    test::PowerCutFigures dropped;
    uint64_t cutAfterAMove = 0;
    for (const uint64_t n : cuts) {
        test::restoreFolder(dir.path(), start);
        DeletionResult done;
        {
            os::fault::reset();
            test::PowerCut power(disks);
            os::fault::failCall(Op::Any, n, Error::system(ErrorKind::Other, "the power is gone", 21), true);
            done = DeleteBackups(f.installer, offered);
            os::fault::reset();
            dropped += power.cut();
        }
        cutAfterAMove += !done.Deleted.empty();
        ++t.runs;
        std::string problem = test::wholeOrGoneProblem(f);
        if (problem.empty()) problem = reportedGoneProblem(f, done);
        if (problem.empty()) problem = test::nextStartProblem(f);
        if (problem.empty()) {
            ++t.kept;
        } else if (t.broken.size() < 10) {
            const std::string when = n > total ? "cut after its end" : "cut before call " + std::to_string(n);
            t.broken.push_back("tidying " + when + ": " + problem);
        }
    }
    std::printf("tidying: %llu calls, %llu changes, %llu cuts (%llu after a backup left the list), %llu kept; taken back: "
                "%llu unflushed writes, %llu files made, %llu renames, %llu removals, %llu folders made\n",
                static_cast<unsigned long long>(total), static_cast<unsigned long long>(recorded),
                static_cast<unsigned long long>(t.runs), static_cast<unsigned long long>(cutAfterAMove),
                static_cast<unsigned long long>(t.kept), static_cast<unsigned long long>(dropped.writes),
                static_cast<unsigned long long>(dropped.made), static_cast<unsigned long long>(dropped.renames),
                static_cast<unsigned long long>(dropped.removals), static_cast<unsigned long long>(dropped.folders));
    t.reached = {{"cuts", t.runs, 1}, {"cuts after a backup left the list", cutAfterAMove, 1}, {"changes the seam told of", recorded, 20}};
    test::expectAllKept(t);
}

}  // namespace
}  // namespace qm
