// The power goes at a call of an install, a restore or a recovery: every
// call is cut in turn (every stride-th in the test runs), what the disks did
// not hold yet is taken back, and the next start follows. The player's files
// must then be exactly as before or as after, or the next start must offer
// the recovery, whose Yes gives the state before; a record is never left
// without its backup. A launcher's settings change is cut at every call too,
// its settings file and the installer folder on two disks.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>

#include "core/operations/record_lifecycle.h"
#include "core/operations/recovery.h"
#include "core/operations/remove_execution.h"
#include "core/operations/restore.h"
#include "platform/fault_injection.h"
#include "support/launcher_settings_fixture.h"
#include "support/power_cut.h"
#include "support/sweep_tally.h"
#include "support/swept_targets.h"

namespace qm {
namespace {

using os::Op;
using test::Files;
using test::PowerCut;
using test::PowerCutFigures;
using test::SweptTarget;

// Each run cuts the power once.
struct PowerSweep : test::SweepTally {
    uint64_t recorded = 0;  // changes the run without a cut made on the two disks
    uint64_t recovered = 0;
    PowerCutFigures dropped;
};

// How many paths differ between two states, for a message.
size_t differing(const Files& a, const Files& b) {
    size_t n = 0;
    for (const auto& [rel, bytes] : a) n += !b.contains(rel) || b.at(rel) != bytes;
    for (const auto& [rel, bytes] : b) n += !a.contains(rel);
    return n;
}

// What the next start finds after the cut, and what its recovery gives.
std::string nextStart(SweptTarget& f, const std::string& watched, bool& recovered) {
    const JournalRead record = readInterrupted(f.installer());
    if (record.err) return "the next start cannot read the record: " + record.err.message();
    if (record.present) {
        const RecoveryResult r = RecoverInterrupted(f.installer(), record.journal);
        if (r.err) return "the recovery offered fails: " + r.err.message();
        recovered = true;
        const Files now = SweptTarget::files(watched);
        if (now == f.before) return "";
        return "the recovery leaves " + std::to_string(differing(now, f.before)) + " files unlike before";
    }
    const Files now = SweptTarget::files(watched);
    if (now == f.before || now == f.after) return "";
    return "no recovery offered, and " + std::to_string(differing(now, f.before)) + " files differ from before, " +
           std::to_string(differing(now, f.after)) + " from after";
}

// Cuts the power before every stride-th call of run on the state setup lays
// out, with the installer folder and the game folder on two disks.
template <class Fixture, class Run>
PowerSweep powerSweep(const char* name, uint64_t stride, Run run,
                      std::function<std::string(const Fixture&)> watched = {}) {
    PowerSweep result;
    auto fixture = std::make_unique<Fixture>();
    Fixture& f = *fixture;
    const std::string seen = watched ? watched(f) : f.root;
    const std::vector<std::string> disks = {f.installer(), f.dir / "game"};
    const test::FolderImage start = test::captureFolder(f.dir.path());
    uint64_t total = 0;
    {
        os::fault::reset();
        PowerCut power(disks);
        const Error err = run(f).err;
        total = os::fault::calls(Op::Any);
        result.recorded = power.recorded();
        os::fault::reset();
        // A run that failed early would make every cut a trivial one.
        if (err) result.broken.push_back(std::string(name) + " fails without a cut: " + err.message());
    }
    // Cut points: before every stride-th call, and once the operation has
    // returned, when a player sees its result.
    std::vector<uint64_t> cuts;
    for (uint64_t n = 1; n <= total; n += stride) cuts.push_back(n);
    cuts.push_back(total + 1);
    for (const uint64_t n : cuts) {
        test::restoreFolder(f.dir.path(), start);
        {
            os::fault::reset();
            PowerCut power(disks);
            os::fault::failCall(Op::Any, n, Error::system(ErrorKind::Other, "the power is gone", 21), true);
            (void)run(f);
            os::fault::reset();
            result.dropped += power.cut();
        }
        ++result.runs;
        bool recovered = false;
        const std::string problem = nextStart(f, seen, recovered);
        result.recovered += recovered;
        if (problem.empty()) {
            ++result.kept;
        } else if (result.broken.size() < 10) {
            const std::string when = n > total ? "cut after its end" : "cut before call " + std::to_string(n);
            result.broken.push_back(std::string(name) + " " + when + ": " + problem);
        }
    }
    std::printf("%s: %llu calls, %llu changes, %llu cuts, %llu kept (%llu through the recovery offered); taken back: %llu unflushed "
                "writes, %llu files made, %llu renames, %llu removals, %llu folders made\n",
                name, static_cast<unsigned long long>(total), static_cast<unsigned long long>(result.recorded),
                static_cast<unsigned long long>(result.runs),
                static_cast<unsigned long long>(result.kept), static_cast<unsigned long long>(result.recovered),
                static_cast<unsigned long long>(result.dropped.writes), static_cast<unsigned long long>(result.dropped.made),
                static_cast<unsigned long long>(result.dropped.renames),
                static_cast<unsigned long long>(result.dropped.removals),
                static_cast<unsigned long long>(result.dropped.folders));
    // The seam told of the changes; which of them a cut finds still pending
    // depends on where the few cuts of a test run fall.
    result.reached = {{"cuts", result.runs, 1}, {"changes the seam told of", result.recorded, 100}};
    return result;
}


// Every call of the four operations takes hours; the test runs take every
// stride-th (QM_SWEEP_STRIDE=1 cuts before each), Wine's the fewest: there
// the model is the same and only the seam's telling is checked again.
const uint64_t kPowerStride = test::strideFromEnvironment(61, 401, 4001);

TEST(PowerLoss, InstallLeavesBeforeOrAfterOrAWorkingRecovery) {
    test::expectAllKept(powerSweep<test::Installed>("install", kPowerStride, [](test::Installed& f) {
        auto planned = BuildInstallPlan(f.session, f.root, test::allShrines(true, false));
        if (planned.error()) return InstallResult{.err = planned.error()};
        return ExecuteInstall(f.installer(), planned.value());
    }));
}

TEST(PowerLoss, FirstInstallLeavesBeforeOrAfterOrAWorkingRecovery) {
    test::expectAllKept(powerSweep<test::FreshMods>(
        "first install", kPowerStride,
        [](test::FreshMods& f) {
            auto planned = BuildInstallPlan(f.session, f.root, test::allShrines(true, true), true);
            if (planned.error()) return InstallResult{.err = planned.error()};
            return ExecuteInstall(f.installer(), planned.value());
        },
        [](const test::FreshMods& f) { return f.mods(); }));
}

TEST(PowerLoss, RestoreLeavesBeforeOrAfterOrAWorkingRecovery) {
    test::expectAllKept(powerSweep<test::Restorable>("restore", kPowerStride, [](test::Restorable& f) {
        return RestoreBackup(f.installer(), f.root, f.chosen);
    }));
}

TEST(PowerLoss, RemoveLeavesBeforeOrAfterOrAWorkingRecovery) {
    test::expectAllKept(powerSweep<test::Removable>(
        "remove", kPowerStride,
        [](test::Removable& f) -> OperationOutcome {
            auto planned = BuildRemovePlan(f.session, f.root);
            if (planned.error()) return {.err = planned.error()};
            return ExecuteRemove(f.installer(), planned.value());
        },
        [](const test::Removable& f) { return f.mods(); }));
}

TEST(PowerLoss, RecoveryLeavesTheStateBeforeOrItsOwnOfferAgain) {
    test::expectAllKept(powerSweep<test::CutOff>("recovery", kPowerStride, [](test::CutOff& f) {
        return RecoverInterrupted(f.installer(), f.record);
    }));
}

// Cut points for a message, runs of calls as ranges: "cut before call
// 44-54, 56, cut after its end".
std::string cutPoints(const std::vector<uint64_t>& at) {
    std::string out;
    for (size_t i = 0; i < at.size(); ++i) {
        if (at[i] == 0) {
            out += std::string(out.empty() ? "" : ", ") + "cut after its end";
            continue;
        }
        size_t j = i;
        while (j + 1 < at.size() && at[j + 1] == at[j] + 1) ++j;
        out += (out.empty() ? "cut before call " : ", ") + std::to_string(at[i]);
        if (j > i) out += "-" + std::to_string(at[j]);
        i = j;
    }
    return out;
}

// A flush through the seam of a folder on the disk, which the cut then keeps.
void flushDisk(const std::string& disk, PowerSweep& result) {
    auto folder = os::openFolder(disk, os::AtPath::Refuse);
    if (folder.error() || os::flushFolder(folder.value())) result.broken.push_back("cannot flush " + disk);
}

// A launcher's settings change cut at every stride-th call and once it has
// returned. Before the cut the calls may simply stop (the program killed)
// and either disk be flushed by some other program, as the launcher's own
// writes or the system's cache would; that disk then keeps all made on it.
PowerSweep launcherSweep(const char* name, uint64_t stride, bool flushInstaller, bool flushSettings) {
    PowerSweep result;
    test::LauncherSettingsFixture f;
    const std::vector<std::string> disks = {f.installer, f.appdata};
    const test::FolderImage start = test::captureFolder(f.dir.path());
    uint64_t total = 0;
    {
        os::fault::reset();
        PowerCut power(disks);
        const Error err = ChangeLauncherSettings(f.installer, f.change()).error();
        total = os::fault::calls(Op::Any);
        result.recorded = power.recorded();
        os::fault::reset();
        if (err) result.broken.push_back(std::string(name) + " fails without a cut: " + err.message());
    }
    std::vector<uint64_t> cuts;
    for (uint64_t n = 1; n <= total; n += stride) cuts.push_back(n);
    cuts.push_back(total + 1);
    uint64_t leftOld = 0, leftNew = 0;
    // Each problem with the cut points that met it (the call cut before, 0
    // after its end), so that a failing run shows where the change is not durable.
    std::map<std::string, std::vector<uint64_t>> problems;
    for (const uint64_t n : cuts) {
        test::restoreFolder(f.dir.path(), start);
        Result<std::string> done;
        {
            os::fault::reset();
            PowerCut power(disks);
            os::fault::failCall(Op::Any, n, Error::system(ErrorKind::Other, "the power is gone", 21), true);
            done = ChangeLauncherSettings(f.installer, f.change());
            os::fault::reset();
            if (flushInstaller) flushDisk(f.installer, result);
            if (flushSettings) flushDisk(f.appdata, result);
            result.dropped += power.cut();
        }
        ++result.runs;
        std::string problem = n > total ? test::doneChangeProblem(f, done) : test::interruptedChangeProblem(f);
        const bool changed = test::readFile(f.file) == test::kSettingsAfter;
        if (problem.empty()) problem = test::nextChangeProblem(f);
        if (problem.empty()) {
            ++result.kept;
            (changed ? leftNew : leftOld) += 1;
        } else {
            problems[f.shortened(problem)].push_back(n > total ? 0 : n);
        }
    }
    for (const auto& [problem, at] : problems) {
        result.broken.push_back(std::string(name) + ", " + cutPoints(at) + ": " + problem);
    }
    std::printf("%s: %llu calls, %llu changes, %llu cuts, %llu kept (%llu with the settings before, %llu after); taken "
                "back: %llu unflushed writes, %llu files made, %llu renames, %llu removals, %llu folders made\n",
                name, static_cast<unsigned long long>(total), static_cast<unsigned long long>(result.recorded),
                static_cast<unsigned long long>(result.runs), static_cast<unsigned long long>(result.kept),
                static_cast<unsigned long long>(leftOld), static_cast<unsigned long long>(leftNew),
                static_cast<unsigned long long>(result.dropped.writes), static_cast<unsigned long long>(result.dropped.made),
                static_cast<unsigned long long>(result.dropped.renames),
                static_cast<unsigned long long>(result.dropped.removals),
                static_cast<unsigned long long>(result.dropped.folders));
    result.reached = {{"cuts", result.runs, 1}, {"changes the seam told of", result.recorded, 5}};
    return result;
}

// A launcher change is a few dozen calls: each is cut, on Wine too.
const uint64_t kLauncherStride = test::strideFromEnvironment(1, 1, 1);

TEST(PowerLoss, LauncherSettingsChangeLeavesTheOldOrTheNewFileAndItsCopy) {
    test::expectAllKept(launcherSweep("launcher change, cut", kLauncherStride, false, false));
    test::expectAllKept(launcherSweep("launcher change, stopped, the settings disk flushed, cut", kLauncherStride, false, true));
    test::expectAllKept(launcherSweep("launcher change, stopped, the installer disk flushed, cut", kLauncherStride, true, false));
    test::expectAllKept(launcherSweep("launcher change, stopped, both disks flushed, cut", kLauncherStride, true, true));
}

}  // namespace
}  // namespace qm
