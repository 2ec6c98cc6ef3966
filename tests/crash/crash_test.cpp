// Installs, restores and removes killed with SIGKILL at random moments, in a child
// process over a payload of realistic sizes. After each kill the player's
// files are as before, as after, or brought back by the complete backup the
// killed run made; a leftover temporary or fallback file stops the next
// install with its own message, and once removed the next install succeeds.
// A launcher's settings change, killed the same way, leaves the settings
// file with its bytes before or after, never without it. A tidying of old
// backups, killed the same way, leaves each backup listed whole or gone.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "base/path_lexical.h"
#include "core/operations/backup_deletion.h"
#include "core/operations/backup_store.h"
#include "core/files/file_write.h"
#include "core/operations/install_execution.h"
#include "core/operations/journal.h"
#include "core/payload/mod_info.h"
#include "core/operations/recovery.h"
#include "core/operations/remove_execution.h"
#include "core/operations/remove_plan.h"
#include "core/operations/restore.h"
#include "core/game/target_resolution.h"
#include "support/environment_count.h"
#include "support/install_fixture.h"
#include "support/launcher_settings_fixture.h"
#include "support/old_backups.h"
#include "support/outcome_checks.h"
#include "support/payload_shapes.h"
#include "support/sweep_tally.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using test::Files;

using test::fromEnvironment;

// Per operation, bounded for the test command: QM_CRASH_KILLS=1000 is the long run.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kDefaultKills = 4;  // the sanitized build is ten times slower, and its sweeps cover the same paths
#else
constexpr long kDefaultKills = 40;
#endif
const long kKills = fromEnvironment("QM_CRASH_KILLS", kDefaultKills);
const long kSeed = fromEnvironment("QM_CRASH_SEED", 20261217);
// A launcher's settings change is a hundred times shorter than an install:
// ten times the kills cost less than one install's.
const long kLauncherKills = kKills * 10;

// A game folder and an installer folder, put back into one saved state
// before every kill. The mod's .mpq folder is watched, since a first install
// also lays out the game's modinfo.json there.
struct World {
    test::TempDir dir;
    std::string installer = dir / "installer";
    std::string game = dir / "game";
    std::string root;
    std::optional<SourceSession> session;

    World() {
        EXPECT_TRUE(test::makeRealisticPayload(installer).has_value());
        test::makeDirs(game + "/mods");
        auto inspected = ValidateSource(installer);
        EXPECT_FALSE(inspected.error()) << inspected.error().message();
        if (inspected.ok()) session = inspected.value();
        root = ResolveTarget(game + "/mods", true).value();
        modFolder = modFolderOf(root);
    }
    std::string modFolder;
    std::string backups() const { return installer + "/backups"; }

    InstallPlan plan(bool bonus) const {
        auto r = BuildInstallPlan(session, root, test::allShrines(true, bonus), true);
        EXPECT_FALSE(r.error()) << r.error().message();
        return r.value();
    }
    bool install(bool bonus) const { return !ExecuteInstall(installer, plan(bonus)).err; }
    Files files() const { return test::InstallFixture::files(modFolder); }

    void save() {
        copyTree(game, dir / "saved/game");
        copyTree(backups(), dir / "saved/backups");
    }
    void restoreSaved() const {
        copyTree(dir / "saved/game", game);
        copyTree(dir / "saved/backups", backups());
    }
    static void copyTree(const std::string& from, const std::string& to) {
        test::removeTree(to);
        if (!test::exists(from)) return;  // nothing saved: nothing to put back
        std::error_code ec;
        fs::create_directories(fs::path(to).parent_path(), ec);
        fs::copy(from, to, fs::copy_options::recursive, ec);
        EXPECT_FALSE(ec) << ec.message();
    }
};

// Runs op in a child process and kills it after delay; true when the kill
// landed before the child finished.
bool runAndKill(const std::function<bool()>& op, std::chrono::microseconds delay) {
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) _exit(op() ? 0 : 1);
    std::this_thread::sleep_for(delay);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFSIGNALED(status);
}

// How long op takes in a child when nothing kills it.
std::chrono::microseconds cleanRunTime(const std::function<bool()>& op) {
    std::fflush(stdout);
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) _exit(op() ? 0 : 1);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the operation fails without a kill";
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0);
}

std::set<std::string> listedFolders(const std::string& installer) {
    std::set<std::string> out;
    for (const BackupInfo& b : ListBackups(installer).value()) out.insert(b.Folder);
    return out;
}

// Where a plan's writes land, relative to the watched .mpq folder, in write order.
std::vector<std::string> watchedRels(const InstallPlan& plan) {
    std::vector<std::string> rels;
    for (const WriteOp& w : plan.Writes) rels.push_back("data/" + w.Rel);
    for (const WriteOp& w : plan.ModFolderWrites) rels.push_back(w.Rel);
    return rels;
}

// The watched files after a plan's writes over before.
Files afterPlan(Files before, const InstallPlan& plan) {
    for (const WriteOp& w : plan.Writes) before["data/" + w.Rel] = w.Data;
    for (const WriteOp& w : plan.ModFolderWrites) before[w.Rel] = w.Data;
    return before;
}

// The watched files split by where a backup keeps their copies: the data
// root's under "files", the .mpq folder's own under "mod_folder_files".
bool everyWatchedByteStillHad(const Files& before, const Files& now, const std::string& installer) {
    Files beforeData, nowData, beforeOwn, nowOwn;
    const auto split = [](const Files& all, Files& data, Files& own) {
        for (const auto& [rel, bytes] : all) {
            if (rel.rfind("data/", 0) == 0) {
                data[rel.substr(5)] = bytes;
            } else {
                own[rel] = bytes;
            }
        }
    };
    split(before, beforeData, beforeOwn);
    split(now, nowData, nowOwn);
    return test::everyByteStillHad(beforeData, nowData, installer) &&
           test::everyByteStillHad(beforeOwn, nowOwn, installer, std::string(kBackupModFolderFilesFolder));
}

// The message an install must stop with when the first planned file with a
// leftover beside it is reached.
std::string expectedLeftoverMessage(const InstallPlan& plan, const std::vector<std::string>& leftovers) {
    const std::set<std::string> present(leftovers.begin(), leftovers.end());
    for (const std::string& rel : watchedRels(plan)) {
        if (present.count(rel + std::string(kInstallerTmpSuffix))) return "stale installer tmp exists";
        if (present.count(rel + std::string(kInstallerOldSuffix))) return "stale installer old exists";
    }
    return "";
}

// What a kill left, for the tally.
struct Found {
    bool leftovers = false;
    bool mixed = false;
    bool recovered = false;  // a record was left and followed
};

// Every check after one kill; an empty text when all hold.
std::string checkAfterKill(const World& w, const Files& before, const Files& after,
                           const std::set<std::string>& listedBefore, Found& found) {
    std::vector<std::string> leftovers;
    const Files now = test::withoutLeftovers(w.files(), &leftovers);
    if (!everyWatchedByteStillHad(before, now, w.installer)) return "bytes lost";
    if (!test::onlyCompleteBackupsListed(w.installer)) return "an incomplete backup is listed";
    for (const auto& [rel, bytes] : now) {
        if (!before.count(rel) && !after.count(rel)) return "undocumented file " + rel;
    }
    // The backup the killed run finished, if it got that far.
    std::string runBackup;
    for (const std::string& folder : listedFolders(w.installer)) {
        if (!listedBefore.count(folder)) runBackup = folder;
    }

    found.leftovers = !leftovers.empty();
    found.mixed = now != before && now != after;
    if (!leftovers.empty()) {
        // A kill that left a write's leftover left the record too; the next
        // start follows it, which takes the leftovers away with the rest of
        // the run: nothing is removed by hand.
        const JournalRead record = readJournal(w.installer);
        if (!record.present) return "a leftover without a record that clears it";
        const InstallPlan next = w.plan(true);
        const std::string expected = expectedLeftoverMessage(next, leftovers);
        const InstallResult refused = ExecuteInstall(w.installer, next);
        if (expected.empty() || !refused.err.contains(expected) || refused.err.contains("rollback also failed")) {
            return "next install does not stop with \"" + expected + "\": " + refused.err.message();
        }
        if (test::withoutLeftovers(w.files()) != now) return "the refused install changed the files";
        found.recovered = true;
        if (RecoveryResult r = RecoverInterrupted(w.installer, record.journal); r.err) {
            return "recovery fails: " + r.err.message();
        }
        if (w.files() != before) return "recovery does not bring the state before back";
    } else if (found.mixed) {
        if (runBackup.empty()) return "mixed state without a complete backup";
        if (std::string problem = test::restoreBringsBack(w.installer, w.root, runBackup, before, w.modFolder);
            !problem.empty()) {
            return "the run's own backup: " + problem;
        }
    }
    const InstallPlan next = w.plan(false);
    if (InstallResult r = ExecuteInstall(w.installer, next); r.err) return "next install fails: " + r.err.message();
    const Files installed = w.files();
    for (const auto& [rel, bytes] : afterPlan({}, next)) {
        auto it = installed.find(rel);
        if (it == installed.end() || it->second != bytes) return "next install did not write " + rel;
    }
    return "";
}

// Each run kills the operation once.
struct Tally : test::SweepTally {
    long midRun = 0, leftovers = 0, mixed = 0, recovered = 0;
};

// Kills op at uniformly drawn moments up to a little past its clean run time.
using KillCheck = std::function<std::string(const World&, const Files& before, const Files& after,
                                             const std::set<std::string>& listedBefore, Found&)>;

// After a kill, the next start's recovery: a record left behind is followed
// and brings back exactly the state before; without one the operation had
// either not begun writing or ended, so the files (leftovers included) are
// exactly before or after. Nothing is removed by hand.
std::string recoverAfterKill(const World& w, const Files& before, const Files& after, const std::set<std::string>&,
                             Found& found) {
    const Files now = w.files();
    found.mixed = now != before && now != after;
    found.leftovers = test::withoutLeftovers(now) != now;
    JournalRead record = readJournal(w.installer);
    if (record.err) return "unreadable record: " + record.err.message();
    if (!record.present) {
        if (found.mixed) return "no record, yet neither the state before nor after";
    } else {
        found.recovered = true;
        RecoveryResult r = RecoverInterrupted(w.installer, record.journal);
        if (r.err) return "recovery fails: " + r.err.message();
        if (w.files() != before) return "recovery does not bring the state before back";
        if (readJournal(w.installer).present) return "the record stays after the recovery";
    }
    if (!test::onlyCompleteBackupsListed(w.installer)) return "an incomplete backup is listed";
    const InstallPlan next = w.plan(false);
    if (InstallResult r = ExecuteInstall(w.installer, next); r.err) return "next install fails: " + r.err.message();
    return "";
}

Tally killRepeatedly(const char* name, World& w, const Files& before, const Files& after,
                     const std::function<bool()>& op, const KillCheck& check = checkAfterKill) {
    Tally t;
    w.restoreSaved();
    const auto span = cleanRunTime(op);
    std::mt19937_64 rng(static_cast<uint64_t>(kSeed));
    std::uniform_int_distribution<long> moment(0, span.count() * 11 / 10);
    for (long i = 0; i < kKills; ++i) {
        w.restoreSaved();
        const std::set<std::string> listedBefore = listedFolders(w.installer);
        ++t.runs;
        if (runAndKill(op, std::chrono::microseconds(moment(rng)))) ++t.midRun;
        Found found;
        const std::string problem = check(w, before, after, listedBefore, found);
        t.leftovers += found.leftovers;
        t.mixed += found.mixed;
        t.recovered += found.recovered;
        if (problem.empty()) {
            ++t.kept;
        } else if (t.broken.size() < 10) {
            t.broken.push_back(std::string(name) + " kill " + std::to_string(i) + ": " + problem);
        }
    }
    std::printf("%s: clean run %lld us, %ld kills (%ld before the end; %ld left a temporary or fallback file, "
                "%ld a mix of old and new files, %ld a record that the recovery followed), %ld kept every invariant\n",
                name, static_cast<long long>(span.count()), static_cast<long>(t.runs), t.midRun, t.leftovers, t.mixed, t.recovered,
                static_cast<long>(t.kept));
    t.reached = {{"kills before the end", static_cast<uint64_t>(t.midRun), 0}};
    return t;
}

// A second install over a first, killed at random moments; check judges each kill.
void killSecondInstall(const char* name, const KillCheck& check) {
    World w;
    ASSERT_TRUE(w.install(true));
    w.save();
    const Files before = w.files();
    const InstallPlan next = w.plan(false);
    test::expectAllKept(killRepeatedly(name, w, before, afterPlan(before, next),
                                 [&] { return !ExecuteInstall(w.installer, next).err; }, check));
}

// The first install's backup restored over a second install, killed at random moments.
void killRestoreOfFirst(const char* name, const KillCheck& check) {
    World w;
    ASSERT_TRUE(w.install(true));
    const Files after = w.files();
    ASSERT_TRUE(w.install(false));
    const Files before = w.files();
    const std::string chosen = ListBackups(w.installer).value().front().Folder;
    w.save();
    test::expectAllKept(killRepeatedly(name, w, before, after,
                                 [&] { return !RestoreBackup(w.installer, w.root, chosen).err; }, check));
}

// A remove of a first install (modinfo.json and the folders too), killed at
// random moments: after it the watched folder holds nothing.
void killRemoveOfFirst(const char* name, const KillCheck& check) {
    World w;
    ASSERT_TRUE(w.install(true));
    w.save();
    const Files before = w.files();
    auto planned = BuildRemovePlan(w.session, w.root);
    ASSERT_FALSE(planned.error()) << planned.error().message();
    const RemovePlan plan = planned.value();
    test::expectAllKept(killRepeatedly(name, w, before, {}, [&] { return !ExecuteRemove(w.installer, plan).err; }, check));
}

TEST(CrashTest, KilledInstallLeavesBeforeAfterOrRestorable) { killSecondInstall("install", checkAfterKill); }

// The first install, modinfo.json included, into a mods folder without the mod.
TEST(CrashTest, KilledFirstInstallLeavesBeforeAfterOrRestorable) {
    World w;
    w.save();
    const InstallPlan first = w.plan(true);
    ASSERT_EQ(first.ModFolderWrites.size(), 1u);
    test::expectAllKept(killRepeatedly("first install", w, {}, afterPlan({}, first),
                                 [&] { return !ExecuteInstall(w.installer, first).err; }));
}

TEST(CrashTest, KilledRestoreLeavesBeforeAfterOrRecoverable) { killRestoreOfFirst("restore", checkAfterKill); }

TEST(CrashTest, KilledInstallIsRecoveredFromItsRecord) { killSecondInstall("install, then recovery", recoverAfterKill); }

TEST(CrashTest, KilledRestoreIsRecoveredFromItsRecord) { killRestoreOfFirst("restore, then recovery", recoverAfterKill); }

TEST(CrashTest, KilledRemoveLeavesBeforeAfterOrRestorable) { killRemoveOfFirst("remove", checkAfterKill); }

TEST(CrashTest, KilledRemoveIsRecoveredFromItsRecord) { killRemoveOfFirst("remove, then recovery", recoverAfterKill); }

// A launcher's settings change killed at random moments: the settings file
// is always there with its bytes before or after, with the new ones a copy
// of the old is kept, and the next change succeeds, a temporary file left
// beside the settings notwithstanding.
TEST(CrashTest, KilledLauncherSettingsChangeLeavesTheOldOrTheNewFile) {
    test::LauncherSettingsFixture f;
    const test::FolderImage start = test::captureFolder(f.dir.path());
    const auto change = [&] { return !ChangeLauncherSettings(f.installer, f.change()).error(); };
    // Its few milliseconds are mostly waits for the disk, which others'
    // work may stretch once: the middle of several runs sets the span.
    std::vector<std::chrono::microseconds> runs;
    for (int i = 0; i < 9; ++i) {
        test::restoreFolder(f.dir.path(), start);
        runs.push_back(cleanRunTime(change));
    }
    std::nth_element(runs.begin(), runs.begin() + 4, runs.end());
    const auto span = runs[4];
    std::mt19937_64 rng(static_cast<uint64_t>(kSeed));
    std::uniform_int_distribution<long> moment(0, span.count() * 11 / 10);
    Tally t;
    long changed = 0;
    // Each problem with how many kills met it.
    std::map<std::string, long> problems;
    for (long i = 0; i < kLauncherKills; ++i) {
        test::restoreFolder(f.dir.path(), start);
        ++t.runs;
        if (runAndKill(change, std::chrono::microseconds(moment(rng)))) ++t.midRun;
        t.leftovers += f.besideSettings().size() > 1;
        changed += test::readFile(f.file) == test::kSettingsAfter;
        std::string problem = test::interruptedChangeProblem(f);
        if (problem.empty()) problem = test::nextChangeProblem(f);
        if (problem.empty()) {
            ++t.kept;
        } else {
            ++problems[f.shortened(problem)];
        }
    }
    for (const auto& [problem, kills] : problems) {
        t.broken.push_back("launcher change, in " + std::to_string(kills) + " of the kills: " + problem);
    }
    std::printf("launcher change: clean run %lld us, %ld kills (%ld before the end; %ld left a temporary file beside the "
                "settings, %ld the settings after), %ld kept every invariant\n",
                static_cast<long long>(span.count()), static_cast<long>(t.runs), t.midRun, t.leftovers, changed,
                static_cast<long>(t.kept));
    t.reached = {{"kills before the end", static_cast<uint64_t>(t.midRun), 0}};
    test::expectAllKept(t);
}

// A tidying of old backups killed at random moments: every backup is listed
// whole or gone, none the rule keeps is gone, and the next start and the
// next tidying leave exactly the kept ones with nothing beside them.
TEST(CrashTest, KilledTidyingLeavesEachBackupListedWholeOrGone) {
    test::TempDir dir;
    test::OldBackups f(dir.path());
    const std::vector<BackupInfo> offered = currentTidyOffer(f.installer).value().Offered;
    ASSERT_EQ(offered.size(), f.offered.size());
    const test::FolderImage start = test::captureFolder(dir.path());
    const auto tidy = [&] { return !DeleteBackups(f.installer, offered).err; };
    // Mostly waits for the disk, which others' work may stretch once: the
    // middle of several runs sets the span.
    std::vector<std::chrono::microseconds> runs;
    for (int i = 0; i < 9; ++i) {
        test::restoreFolder(dir.path(), start);
        runs.push_back(cleanRunTime(tidy));
    }
    std::nth_element(runs.begin(), runs.begin() + 4, runs.end());
    const auto span = runs[4];
    std::mt19937_64 rng(static_cast<uint64_t>(kSeed));
    std::uniform_int_distribution<long> moment(0, span.count() * 11 / 10);
    Tally t;
    long partly = 0;  // kills that left some offered backups and took others
    for (long i = 0; i < kKills; ++i) {
        test::restoreFolder(dir.path(), start);
        ++t.runs;
        if (runAndKill(tidy, std::chrono::microseconds(moment(rng)))) ++t.midRun;
        const size_t left = test::foldersInBackups(f.installer).size();
        partly += left > f.kept.size() && left < f.kept.size() + f.offered.size();
        t.leftovers += test::exists(joinPath(f.installer, kDeletedBackupsFolder, kNativeStyle));
        std::string problem = test::wholeOrGoneProblem(f);
        if (problem.empty()) problem = test::nextStartProblem(f);
        if (problem.empty()) {
            ++t.kept;
        } else if (t.broken.size() < 10) {
            t.broken.push_back("tidying kill " + std::to_string(i) + ": " + problem);
        }
    }
    std::printf("tidying: clean run %lld us, %ld kills (%ld before the end; %ld left a folder beside the backups, %ld took "
                "some offered backups and not others), %ld kept every invariant\n",
                static_cast<long long>(span.count()), static_cast<long>(t.runs), t.midRun, t.leftovers, partly,
                static_cast<long>(t.kept));
    t.reached = {{"kills before the end", static_cast<uint64_t>(t.midRun), 0}};
    test::expectAllKept(t);
}

}  // namespace
}  // namespace qm
