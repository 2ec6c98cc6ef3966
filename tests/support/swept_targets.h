#pragma once
// The starting states the fault and power-cut sweeps run their operations
// from, each with the state before and the state after the operation.

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "core/game/target_resolution.h"
#include "core/operations/backup_store.h"
#include "core/operations/install_execution.h"
#include "core/operations/journal.h"
#include "support/environment_count.h"
#include "support/install_fixture.h"
#include "support/interrupted.h"
#include "support/outcome_checks.h"

namespace qm::test {

// The stride of a sweep: QM_SWEEP_STRIDE when set, else the one given for
// this build (the sanitized build and Wine are slower).
inline uint64_t strideFromEnvironment(uint64_t plain, uint64_t sanitized, uint64_t wine) {
#if defined(_WIN32)
    (void)plain, (void)sanitized;
    const uint64_t built = wine;  // Wine is slower still
#elif defined(__SANITIZE_ADDRESS__)
    (void)plain, (void)wine;
    const uint64_t built = sanitized;  // so is the sanitized build
#else
    (void)sanitized, (void)wine;
    const uint64_t built = plain;
#endif
    return static_cast<uint64_t>(fromEnvironment("QM_SWEEP_STRIDE", static_cast<long>(built)));
}

// The game's mods folder and the data root a first install makes in it;
// each scenario below lays out what its operation starts from and the
// states its runs may end in.
struct SweptTarget : test::InstallFixture {
    std::string root = ResolveTarget(mods(), true).value();
    Files before, after;

    // A first install with every marker: what most operations start from.
    InstallResult installEverything() { return ExecuteInstall(installer(), plan(root, test::allShrines(true, true))); }
};

// A target that already holds an install, and the second install that the
// sweep plans and carries out on it.
struct Installed : SweptTarget {
    InstallPlan next;
    Installed() {
        (void)installEverything();
        next = plan(root, test::allShrines(true, false));
        before = files(root);
        after = before;
        for (const WriteOp& w : next.Writes) after[w.Rel] = w.Data;
    }
};

// A first install, which also lays out the game's modinfo.json: the whole
// mods folder is watched.
struct FreshMods : SweptTarget {
    FreshMods() {
        const InstallPlan planned = plan(root, test::allShrines(true, true), true);
        for (const WriteOp& w : planned.Writes) after["Talvrin/Talvrin.mpq/data/" + w.Rel] = w.Data;
        for (const WriteOp& w : planned.ModFolderWrites) after["Talvrin/Talvrin.mpq/" + w.Rel] = w.Data;
    }
};

// A restore of the first install's backup over a second install.
struct Restorable : SweptTarget {
    std::string chosen;
    Restorable() {
        (void)installEverything();
        after = files(root);
        (void)ExecuteInstall(installer(), plan(root, test::allShrines(false, false)));
        // Restoring the second install's backup brings the first install back.
        chosen = ListBackups(installer()).value().front().Folder;
        before = files(root);
    }
};

// An install cut off midway, and the recovery the next start runs on it.
struct CutOff : SweptTarget {
    Journal record;
    CutOff() {
        (void)installEverything();
        before = files(root);
        record = test::leaveInterruptedInstall(installer(), root, plan(root, test::allShrines(false, false)));
    }
};

// A first install taken out again: the whole mods folder is watched, and
// after the remove it holds what it held before the install.
struct Removable : SweptTarget {
    Removable() {
        after = files(mods());
        (void)ExecuteInstall(installer(), plan(root, test::allShrines(true, true), true));
        before = files(mods());
    }
};

}  // namespace qm::test
