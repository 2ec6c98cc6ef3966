// Every call through the platform seam made to fail in turn, once as a
// transient and once as a persistent fault, for the install, the restore and
// the backup. After each run the player's files must be exactly as before or
// as after (or restorable from the backup the message names), every byte
// that existed before must still be had, and leftovers are only the
// documented temporary and fallback files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <tuple>

#include "core/operations/backup_store.h"
#include "core/operations/record_lifecycle.h"
#include "core/operations/install_execution.h"
#include "core/operations/recovery.h"
#include "core/operations/remove_execution.h"
#include "core/operations/restore.h"
#include "core/game/target_resolution.h"
#include "platform/fault_injection.h"
#include "support/install_fixture.h"
#include "support/sweep_tally.h"
#include "support/swept_targets.h"
#include "support/interrupted.h"
#include "support/outcome_checks.h"

namespace qm {
namespace {

using os::Op;
using test::everyByteStillHad;
using test::Files;
using test::onlyCompleteBackupsListed;
using test::withoutLeftovers;
using test::checkOutcome;
using test::CutOff;
using test::FreshMods;
using test::Installed;
using test::Restorable;
using test::SweptTarget;

// Each run injects one fault.
struct Sweep : test::SweepTally {
    uint64_t faultsAfterEffect = 0;  // of the faults, those after a rename or write took effect
};

// Runs scenario once without faults to count its calls, then once per call
// number (every stride-th) with that call failing, and once per rename and
// write (every afterStride-th) failing after it took effect.
template <class Setup, class Run, class Check>
Sweep sweep(const char* name, uint64_t stride, uint64_t afterStride, Setup setup, Run run, Check check) {
    Sweep result;
    uint64_t total = 0, renames = 0, writes = 0;
    // The state each run starts from costs whole installs to lay out: it is
    // laid out once and put back, byte for byte, before every faulted run.
    auto fixture = setup();
    const test::FolderImage start = test::captureFolder(fixture->dir.path());
    {
        os::fault::reset();
        auto outcome = run(*fixture);
        total = os::fault::calls(Op::Any);
        renames = os::fault::calls(Op::Rename);
        writes = os::fault::calls(Op::Write);
        os::fault::reset();
        // The run without faults must succeed with the state after: one that
        // failed early would shrink the sweep to a few trivially kept runs.
        const std::string problem = outcome.err ? "fails: " + outcome.err.message() : check(*fixture, outcome);
        if (!problem.empty()) result.broken.push_back(std::string(name) + " without faults " + problem);
    }
    // One run with the fault arm() sets; judged only when the fault was met.
    const auto tryFault = [&](const std::function<void()>& arm, const std::string& what, bool afterEffect) {
        test::restoreFolder(fixture->dir.path(), start);
        os::fault::reset();
        arm();
        auto outcome = run(*fixture);
        const bool injected = os::fault::injected() > 0;
        os::fault::reset();
        if (!injected) return;
        ++result.runs;
        result.faultsAfterEffect += afterEffect;
        const std::string problem = check(*fixture, outcome);
        if (problem.empty()) {
            ++result.kept;
        } else if (result.broken.size() < 10) {
            result.broken.push_back(std::string(name) + " " + what + ": " + problem);
        }
    };
    for (uint64_t n = 1; n <= total; n += stride) {
        for (bool persistent : {false, true}) {
            tryFault([&] { os::fault::failCall(Op::Any, n, Error::system(ErrorKind::Other, "injected I/O error", 5), persistent); },
                     "call " + std::to_string(n) + (persistent ? " persistent" : " transient"), false);
        }
    }
    for (const auto& [op, count, what] : {std::tuple{Op::Rename, renames, "rename"}, std::tuple{Op::Write, writes, "write"}}) {
        for (uint64_t n = 1; n <= count; n += afterStride) {
            tryFault([&, op = op] {
                os::fault::failAfterEffect(op, n, Error::system(ErrorKind::Other, "injected I/O error after the effect", 5));
            }, std::string(what) + " " + std::to_string(n) + " failed after its effect", true);
        }
    }
    std::printf("%s: %llu calls, %llu faults injected (%llu after a rename or write took effect), %llu runs kept every "
                "invariant\n",
                name, static_cast<unsigned long long>(total), static_cast<unsigned long long>(result.runs),
                static_cast<unsigned long long>(result.faultsAfterEffect), static_cast<unsigned long long>(result.kept));
    result.reached = {{"faults injected", result.runs, 0}};
    return result;
}

// Every call takes about an hour for the three operations; the test runs take
// every stride-th call (QM_SWEEP_STRIDE=1 sweeps them all, and every rename
// and write failed after its effect too).
using test::strideFromEnvironment;
const uint64_t kStride = strideFromEnvironment(53, 401, 1409);
// Renames and writes are a few hundred of the calls: a closer stride.
const uint64_t kAfterStride = strideFromEnvironment(3, 13, 211);
// A recovery run restores fifty files and repeats itself after a failure:
// under Wine every run costs several seconds, so fewer are taken there.
#if defined(_WIN32)
const uint64_t kRecoveryStride = std::getenv("QM_SWEEP_STRIDE") != nullptr ? kStride : kStride * 3 / 2;
#else
const uint64_t kRecoveryStride = kStride;
#endif



TEST(FaultSweep, InstallKeepsBeforeOrAfter) {
    auto result = sweep(
        "install", kStride, kAfterStride, [] { return std::make_unique<Installed>(); },
        [](Installed& f) {
            // Planning reads the target and the payload through the seam too.
            auto planned = BuildInstallPlan(f.session, f.root, test::allShrines(true, false));
            if (planned.error()) return InstallResult{.err = planned.error()};
            return ExecuteInstall(f.installer(), planned.value());
        },
        [](Installed& f, const InstallResult& r) {
            return checkOutcome({f.installer(), f.root, f.before, f.after, "rollback also failed"}, r);
        });
    test::expectAllKept(result);
}


TEST(FaultSweep, FirstInstallWithModInfoKeepsBeforeOrAfter) {
    auto result = sweep(
        "first install", kStride, kAfterStride, [] { return std::make_unique<FreshMods>(); },
        [](FreshMods& f) {
            auto planned = BuildInstallPlan(f.session, f.root, test::allShrines(true, true), true);
            if (planned.error()) return InstallResult{.err = planned.error()};
            return ExecuteInstall(f.installer(), planned.value());
        },
        [](FreshMods& f, const InstallResult& r) {
            return checkOutcome({f.installer(), f.root, f.before, f.after, "rollback also failed", f.mods()}, r);
        });
    test::expectAllKept(result);
}


TEST(FaultSweep, RestoreKeepsBeforeOrAfter) {
    auto result = sweep(
        "restore", kStride, kAfterStride, [] { return std::make_unique<Restorable>(); },
        [](Restorable& f) { return RestoreBackup(f.installer(), f.root, f.chosen); },
        [](Restorable& f, const RestoreResult& r) {
            return checkOutcome({f.installer(), f.root, f.before, f.after, "recovery failed"}, r);
        });
    test::expectAllKept(result);
}


TEST(FaultSweep, RecoveryKeepsEveryByteAndCanBeRepeated) {
    auto result = sweep(
        "recovery", kRecoveryStride, kAfterStride, [] { return std::make_unique<CutOff>(); },
        [](CutOff& f) { return RecoverInterrupted(f.installer(), f.record); },
        [](CutOff& f, const RecoveryResult& r) -> std::string {
            const Files now = test::InstallFixture::files(f.root);
            if (!onlyCompleteBackupsListed(f.installer())) return "incomplete backup listed";
            if (!r.err) {
                // What the success left is cleared as the next start clears it.
                if (Error e = settleFinishedOperation(f.installer())) return "not settled: " + e.message();
                if (readJournal(f.installer()).present) {
                    // Every call after the restore failed, the mark's too: the
                    // next start offers the recovery again, which is harmless.
                    if (r.LeftBehind.empty()) return "the record stays after a success";
                    return withoutLeftovers(test::InstallFixture::files(f.root)) == f.before ? "" : "success without the state before";
                }
                return test::InstallFixture::files(f.root) == f.before ? "" : "success without the state before, leftovers included";
            }
            if (!everyByteStillHad(f.before, withoutLeftovers(now), f.installer())) return "bytes lost: " + r.err.message();
            // The record stays, so the next start offers the recovery again, and it works.
            JournalRead again = readJournal(f.installer());
            if (!again.present || again.err) return "a failed recovery lost its record: " + r.err.message();
            RecoveryResult second = RecoverInterrupted(f.installer(), again.journal);
            if (second.err) return "the recovery fails again: " + second.err.message() + " after " + r.err.message();
            return test::InstallFixture::files(f.root) == f.before ? "" : "the repeated recovery misses the state before";
        });
    test::expectAllKept(result);
}

TEST(FaultSweep, RemoveKeepsBeforeOrAfter) {
    auto result = sweep(
        // Like the recovery, a run lays out and restores fifty files: fewer under Wine.
        "remove", kRecoveryStride, kAfterStride, [] { return std::make_unique<test::Removable>(); },
        [](test::Removable& f) -> OperationOutcome {
            auto planned = BuildRemovePlan(f.session, f.root);
            if (planned.error()) return {.err = planned.error()};
            return ExecuteRemove(f.installer(), planned.value());
        },
        [](test::Removable& f, const OperationOutcome& r) {
            return checkOutcome({f.installer(), f.root, f.before, f.after, "rollback also failed", f.mods()}, r);
        });
    test::expectAllKept(result);
}

TEST(FaultSweep, BackupIsCompleteAndTrueOrNeverListed) {
    auto result = sweep(
        "backup", kStride, kAfterStride, [] { return std::make_unique<Installed>(); },
        [](Installed& f) {
            std::vector<std::string> rels;
            for (const WriteOp& w : f.next.Writes) rels.push_back(w.Rel);
            return CreateBackup(f.installer(), f.root, kKindBeforeInstall, rels);
        },
        [](Installed& f, const BackupResult& r) -> std::string {
            if (test::InstallFixture::files(f.root) != f.before) return "the backup changed the target";
            auto listed = ListBackups(f.installer());
            bool listedNew = false;
            for (const BackupInfo& b : listed.value()) listedNew = listedNew || (!r.Folder.empty() && b.Folder == r.Folder);
            if (!r.err) {
                if (!listedNew) return "a successful backup is not listed";
                for (const BackupEntry& e : r.Manifest.Entries) {
                    if (e.Existed && test::readFile(r.Folder + "/files/" + e.Path) != f.before.at(e.Path)) {
                        return "a copy differs from its file";
                    }
                }
                return "";
            }
            // Only a fault after the complete marker was written, when its
            // name could not be forced to the disk, leaves a failed backup
            // listed: it is then whole and true to its files, as the check
            // of a chosen backup finds, and restoring it is right.
            if (!listedNew) return "";
            return readValidateManifest(r.Folder, true).ok() ? "" : "a failed backup is listed and not whole";
        });
    test::expectAllKept(result);
}

}  // namespace
}  // namespace qm
