// A folder on the way swapped for a link to a bait folder and back, as fast
// as a helper can, while installs, restores and removes run: the way an attacker
// would try to send an elevated installer's writes elsewhere. Nothing in the
// bait folder may change, and every outcome keeps the invariants of any
// failure: the state before, after, or restorable from the backup named.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <tuple>

#include "base/path_lexical.h"
#include "core/operations/backup_store.h"
#include "core/operations/install_execution.h"
#include "core/operations/remove_execution.h"
#include "core/operations/restore.h"
#include "core/game/target_resolution.h"
#include "support/install_fixture.h"
#include "support/link_swapper.h"
#include "support/outcome_checks.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using test::Files;

// Every entry below folder, folders and links too, not followed.
std::vector<std::string> entriesBelow(const std::string& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(fs::u8path(folder), ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        out.push_back(it->path().generic_string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

void pruneBackups(const std::string& installer) {
    auto listed = ListBackups(installer);
    const std::string keep = listed.ok() && !listed.value().empty() ? fs::u8path(listed.value().front().Folder).filename().string() : "";
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::u8path(installer) / "backups", ec)) {
        if (e.path().filename().string() != keep) test::removeTree(e.path().string());
    }
}

struct Counts {
    int operations = 0, succeeded = 0, refused = 0, otherFailures = 0;
    uint64_t swaps = 0;
};

struct Raced : test::InstallFixture {
    std::string root, bait;
    Raced() {
        root = ResolveTarget(mods(), true).value();
        (void)ExecuteInstall(installer(), plan(root, test::allShrines(true, true)));
        // A file of someone else's in the swapped marker folder keeps it (and
        // every folder above it) there through a remove.
        test::writeFile(under(root, parentPath(markerTextureRel(markerNames[0]), PathStyle::Posix) + "/keep.texture"), "kept");
        bait = dir / "bait";
        test::writeFile(bait + "/bait.txt", "must stay as it is");
    }
};

// One install, restore of the newest backup or remove, in turn, the swapper
// paused while the states before and after are taken and the outcome is checked.
std::string raceOne(Raced& f, test::LinkSwapper& swapper, int i, Counts& counts) {
    swapper.pause();
    const Files before = test::InstallFixture::files(f.root);
    Files after = before;
    std::function<OperationOutcome()> run;
    const char* failedToo = "";
    // A restore that got through may have brought back a state without the
    // mod, and the refused installs after it never put it back: that turn's
    // remove would have nothing to do, so an install takes it, and every turn
    // still races one operation.
    std::optional<RemovePlan> removal;
    if (i % 3 == 2) {
        auto planned = BuildRemovePlan(f.session, f.root);
        if (planned.error()) return "remove not planned: " + planned.error().message();
        if (planned.value().holdsThisMod()) removal = std::move(planned.value());
    }
    if (removal) {
        for (const std::string& rel : removal->Removals) after.erase(rel);
        for (const WriteOp& w : removal->Writes) after[w.Rel] = w.Data;
        run = [&f, plan = std::move(*removal)] { return ExecuteRemove(f.installer(), plan); };
        failedToo = "rollback also failed";
    } else if (i % 3 != 1) {
        const InstallPlan next = f.plan(f.root, test::allShrines(true, (i / 3) % 2 == 0));
        for (const WriteOp& w : next.Writes) after[w.Rel] = w.Data;
        run = [&f, next] { return ExecuteInstall(f.installer(), next); };
        failedToo = "rollback also failed";
    } else {
        auto listed = ListBackups(f.installer());
        if (!listed.ok() || listed.value().empty()) return "no backup to restore";
        const BackupInfo chosen = listed.value().front();
        for (const BackupEntry& e : chosen.Manifest.Entries) {
            if (e.Existed) {
                after[e.Path] = test::readFile(joinPath(joinPath(chosen.Folder, kBackupFilesFolder, kNativeStyle),
                                                        cleanPath(e.Path, kNativeStyle), kNativeStyle));
            } else {
                after.erase(e.Path);
            }
        }
        run = [&f, chosen] {
            return RestoreBackup(f.installer(), f.root, chosen.Folder);
        };
        failedToo = "recovery failed";
    }
    swapper.resume();
    const OperationOutcome outcome = run();
    const Error& err = outcome.err;
    swapper.pause();
    ++counts.operations;
    if (!err) {
        ++counts.succeeded;
    } else if (err.contains("reparse point is not allowed")) {
        ++counts.refused;
    } else {
        ++counts.otherFailures;
    }
    const std::string installer = f.installer();
    std::string problem = test::checkOutcome({installer, f.root, before, after, failedToo}, outcome);
    // A player removes what a failed write left before trying again. Backups
    // older than the newest are no longer needed here, and each would make
    // every later listing longer.
    pruneBackups(f.installer());
    return problem.empty() ? "" : problem + (err ? " (" + err.message() + ")" : "");
}

TEST(LinkRace, NoWriteFollowsAFolderSwappedForALink) {
    struct Case {
        const char* name;
        std::function<std::string(const Raced&)> folder;
    } cases[] = {
        {"marker folder", [](const Raced& f) { return f.under(f.root, parentPath(markerTextureRel(markerNames[0]), PathStyle::Posix)); }},
        {"data root", [](const Raced& f) { return f.root; }},
        {"backups folder", [](const Raced& f) { return f.installer() + (kNativeStyle == PathStyle::Windows ? "\\" : "/") + "backups"; }},
    };
    // Under Wine each operation costs about a second, under ASan a third of
    // one: fewer, which still meet swaps in every folder.
#if defined(_WIN32)
    constexpr int kOperationsPerFolder = 30;
#elif defined(__SANITIZE_ADDRESS__)
    constexpr int kOperationsPerFolder = 40;
#else
    constexpr int kOperationsPerFolder = 100;
#endif
    Counts all;
    for (const Case& c : cases) {
        Raced f;
        // The bait holds the swapped folder's own names with other bytes, so
        // that a write or a removal that followed the link would change it.
        for (const auto& [rel, bytes] : test::InstallFixture::files(c.folder(f))) {
            test::writeFile(f.bait + "/" + rel, "bait, not " + rel);
        }
        const std::vector<std::string> baitBefore = entriesBelow(f.bait);
        const Files baitFiles = test::InstallFixture::files(f.bait);
        Counts counts;
        {
            test::LinkSwapper swapper(c.folder(f), f.bait, f.dir / "swapper");
            ASSERT_TRUE(swapper.started()) << c.name;
            for (int i = 0; i < kOperationsPerFolder; ++i) {
                const std::string problem = raceOne(f, swapper, i, counts);
                EXPECT_EQ(problem, "") << c.name << ", operation " << i;
                if (!problem.empty()) break;
                swapper.resume();
            }
            counts.swaps = swapper.stop();
        }
        EXPECT_EQ(entriesBelow(f.bait), baitBefore) << c.name;
        EXPECT_EQ(test::InstallFixture::files(f.bait), baitFiles) << c.name;
        EXPECT_GT(counts.swaps, 0u) << c.name << ": the file system could not exchange a folder and a link";
        std::printf("%s: %d operations (%d succeeded, %d refused a link, %d failed otherwise), %llu swaps\n", c.name,
                    counts.operations, counts.succeeded, counts.refused, counts.otherFailures,
                    static_cast<unsigned long long>(counts.swaps));
        all.operations += counts.operations;
        all.refused += counts.refused;
    }
    EXPECT_GE(all.operations, 3 * kOperationsPerFolder);
    EXPECT_GT(all.refused, 0);
}

}  // namespace
}  // namespace qm
