// Every call through the platform seam made to fail in turn, once as a
// transient and once as a persistent fault, for the install, the restore and
// the backup. After each run the player's files must be exactly as before or
// as after (or restorable from the backup the message names), every byte
// that existed before must still be had, and leftovers are only the
// documented temporary and fallback files.
#include <gtest/gtest.h>

#include <array>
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
    uint64_t faultsAfterEffect = 0;  // of the faults, those after their call took effect
};

// The kinds of call that change something: after their effect a fault
// leaves a changed disk behind. The others only look (a handle that an open
// reached is given back), and are failed after their effect at a wider stride.
bool changes(Op op) {
    switch (op) {
        case Op::OpenPathReadWrite: case Op::OpenInCreate: case Op::Write: case Op::FlushFile: case Op::FlushFolder:
        case Op::Close: case Op::RenamePath: case Op::RenameIn: case Op::LinkIn: case Op::RemovePath: case Op::RemoveIn:
        case Op::RemoveFolderIn: case Op::MakeDirs: case Op::OpenFolderIn:
            return true;
        default:
            return false;
    }
}

// After a failed operation the player goes on with no file removed by hand.
// The check has already taken the road of a record the failure kept (the
// undo the next start offers, checkOutcome); what is left is a restore of the
// backup the failure names, when it is listed and the files changed, and
// then the same operation again, which must do all it was to do. An empty
// text when all of it works.
template <class Fixture, class Outcome, class Run, class Check>
std::string playerGoesOn(Fixture& f, const Outcome& failed, Run& run, Check& check, const Files& before,
                         const std::string& watched) {
    // As the window does before each operation: a finished record is settled,
    // and an interrupted one would stop the operation.
    if (JournalRead record = readInterrupted(f.installer()); record.present || record.err) {
        return "a record stays in the way of the next operation";
    }
    if (!failed.BackupFolder.empty() && withoutLeftovers(test::InstallFixture::files(watched)) != before) {
        // A player restores only what the failure changed: the backup of a
        // first install rolled back names a data root that is gone again.
        auto listed = ListBackups(f.installer());
        bool named = false;
        for (const BackupInfo& b : listed.valueOr({})) named = named || b.Folder == failed.BackupFolder;
        if (named) {
            RestoreResult back = RestoreBackup(f.installer(), f.root, failed.BackupFolder);
            if (back.err) return "the backup it names does not restore: " + back.err.message();
        }
    }
    auto again = run(f);
    if (again.err) return "the same operation again fails: " + again.err.message();
    const std::string problem = check(f, again);
    return problem.empty() ? "" : "the same operation again: " + problem;
}

// Whether a failed run is judged by what the player does next too, and where
// the files the operation may change lie: the data root, or the whole mods
// folder of an operation that lays out or takes away the mod folder.
enum class GoesOn { No, InRoot, InMods };

// Runs scenario once without faults to count its calls, then once per call
// number (every stride-th) with that call failing, and once per call of each
// kind (every afterStride-th of the changes, every lookStride-th of the looks,
// the first always) failing after it took effect. A run that failed is
// judged too by what the player does next (playerGoesOn), unless goesOn says no.
template <class Setup, class Run, class Check>
Sweep sweep(const char* name, uint64_t stride, uint64_t afterStride, Setup setup, Run run, Check check,
            GoesOn goesOn = GoesOn::No) {
    Sweep result;
    uint64_t total = 0;
    std::array<uint64_t, static_cast<size_t>(Op::Count)> perKind{};
    // The state each run starts from costs whole installs to lay out: it is
    // laid out once and put back, byte for byte, before every faulted run.
    auto fixture = setup();
    const test::FolderImage start = test::captureFolder(fixture->dir.path());
    {
        os::fault::reset();
        auto outcome = run(*fixture);
        total = os::fault::calls(Op::Any);
        for (size_t k = static_cast<size_t>(Op::FullPath); k < perKind.size(); ++k) perKind[k] = os::fault::calls(static_cast<Op>(k));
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
        std::string problem = check(*fixture, outcome);
        if constexpr (requires { outcome.BackupFolder; }) {
            if (problem.empty() && goesOn != GoesOn::No && outcome.err) {
                const std::string watched = goesOn == GoesOn::InMods ? fixture->mods() : fixture->root;
                problem = playerGoesOn(*fixture, outcome, run, check, fixture->before, watched);
            }
        }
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
    // A full sweep (stride 1) takes every look too.
    const uint64_t lookStride = stride == 1 ? 1 : 3 * stride;
    for (size_t k = static_cast<size_t>(Op::FullPath); k < perKind.size(); ++k) {
        const Op op = static_cast<Op>(k);
        for (uint64_t n = 1; n <= perKind[k]; n += changes(op) ? afterStride : lookStride) {
            tryFault([&] {
                os::fault::failAfterEffect(op, n, Error::system(ErrorKind::Other, "injected I/O error after the effect", 5));
            }, std::string(os::opName(op)) + " " + std::to_string(n) + " failed after its effect", true);
        }
    }
    std::printf("%s: %llu calls, %llu faults injected (%llu after their call took effect), %llu runs kept every "
                "invariant\n",
                name, static_cast<unsigned long long>(total), static_cast<unsigned long long>(result.runs),
                static_cast<unsigned long long>(result.faultsAfterEffect), static_cast<unsigned long long>(result.kept));
    result.reached = {{"faults injected", result.runs, 0}};
    return result;
}

// Every call takes about an hour for the three operations; the test runs take
// every stride-th call (QM_SWEEP_STRIDE=1 sweeps them all, and every call
// failed after its effect too).
using test::strideFromEnvironment;
const uint64_t kStride = strideFromEnvironment(53, 401, 1409);
// The calls that change something are a few hundred of the thousands: a
// closer stride, each failed after its effect.
const uint64_t kAfterStride = strideFromEnvironment(7, 29, 211);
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
        },
        GoesOn::InRoot);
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
        },
        GoesOn::InMods);
    test::expectAllKept(result);
}


TEST(FaultSweep, RestoreKeepsBeforeOrAfter) {
    auto result = sweep(
        "restore", kStride, kAfterStride, [] { return std::make_unique<Restorable>(); },
        [](Restorable& f) { return RestoreBackup(f.installer(), f.root, f.chosen); },
        [](Restorable& f, const RestoreResult& r) {
            return checkOutcome({f.installer(), f.root, f.before, f.after, "recovery failed"}, r);
        },
        GoesOn::InRoot);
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
        },
        GoesOn::InMods);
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
