// What a player waits for, against the fastest way the same bytes can be
// handled on this machine, measured in one run. Prints "name value" lines:
// ratios of two times (or sizes), plus the raw times for context.
// Usage: install_bench [work folder]
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/operations/backup_store.h"
#include "core/payload/catalogue.h"
#include "core/operations/install_execution.h"
#include "core/operations/install_plan.h"
#include "core/operations/record_lifecycle.h"
#include "core/files/file_write.h"
#include "core/payload/source_inspection.h"
#include "support/payload_shapes.h"

namespace fs = std::filesystem;
using namespace qm;
using bench::allOn;
using bench::best;

namespace {

void writeBytes(const std::string& path, const std::string& data) {
    fs::create_directories(fs::path(path).parent_path());
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(data.data(), 1, data.size(), f) != data.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

// openssl over the files, the names passed through xargs so that any number fits.
double opensslTime(const std::vector<std::string>& files, const std::string& work) {
    const std::string list = work + "/openssl-files.txt";
    std::string names;
    for (const std::string& f : files) names += f + "\n";
    writeBytes(list, names);
    const std::string cmd = "xargs -d '\\n' -a '" + list + "' openssl dgst -sha256 > /dev/null";
    return best(3, [&] {
        if (std::system(cmd.c_str()) != 0) {
            std::fprintf(stderr, "openssl dgst failed\n");
            std::exit(1);
        }
    });
}

bool install(const std::optional<SourceSession>& s, const std::string& target, bool bonus) {
    auto plan = BuildInstallPlan(s, target, allOn(bonus));
    if (plan.error()) {
        std::fprintf(stderr, "plan: %s\n", plan.error().message().c_str());
        return false;
    }
    InstallResult r = ExecuteInstall(s->Root, plan.value());
    if (r.err) std::fprintf(stderr, "install: %s\n", r.err.message().c_str());
    return !r.err;
}

long rssKiB() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    long pages = 0, resident = 0;
    if (f != nullptr) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string work = (argc > 1 ? std::string(argv[1]) : std::string("/tmp")) + "/qm-install-bench-" +
                             std::to_string(getpid());
    fs::remove_all(work);
    const auto madeRealistic = test::makeRealisticPayload(work + "/realistic");
    const auto madeLarge = test::makeLargePayload(work + "/large");
    if (!madeRealistic || !madeLarge) {
        std::fprintf(stderr, "cannot write the payloads under %s\n", work.c_str());
        return 1;
    }
    const test::PayloadShape& realistic = *madeRealistic;
    const test::PayloadShape& large = *madeLarge;

    // Inspection against one openssl run over the same fifty files.
    for (const test::PayloadShape* p : {&realistic, &large}) {
        const char* shape = p == &realistic ? "realistic" : "large";
        if (ValidateSource(p->folder).error()) return 1;  // warm the page cache
        const double ours = best(3, [&] { (void)ValidateSource(p->folder); });
        const double theirs = opensslTime(p->files, work);
        std::printf("inspect_s_%s %.4f\nopenssl_s_%s %.4f\ninspect_vs_openssl_%s %.3f\n", shape, ours, shape, theirs,
                    shape, ours / theirs);
    }

    // Install into a data root that already holds an earlier install, against
    // writing the same fifty files twice with a flush after each; the best of
    // seven of each, since a flush's wait varies from one moment to the next.
    auto session = ValidateSource(realistic.folder);
    const std::string target = work + "/game/mods/m/m.mpq/data";
    if (!install(session.value(), target, true)) return 1;
    bool bonus = false;
    const double installTime = best(7, [&] {
        if (!install(session.value(), target, bonus)) std::exit(1);
        bonus = !bonus;
    });
    auto plan = BuildInstallPlan(session.value(), target, allOn(true));
    const double copyTime = best(7, [&] {
        for (int round = 0; round < 2; ++round) {
            for (const WriteOp& w : plan.value().Writes) {
                const std::string path = work + "/copy" + std::to_string(round) + "/" + w.Rel;
                fs::create_directories(fs::path(path).parent_path());
                const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (fd < 0 || ::write(fd, w.Data.data(), w.Data.size()) != static_cast<ssize_t>(w.Data.size()) ||
                    ::fsync(fd) != 0 || ::close(fd) != 0) {
                    std::exit(1);
                }
            }
        }
    });
    std::printf("install_s %.4f\nwrite_twice_fsync_s %.4f\ninstall_vs_copy %.3f\n", installTime, copyTime,
                installTime / copyTime);
    // Where the install's time goes, for context.
    const double planTime = best(3, [&] { (void)BuildInstallPlan(session.value(), target, allOn(true)); });
    const double snapshotTime = best(3, [&] { (void)VerifyTargetSnapshot(plan.value()); });
    const double backupTime = best(3, [&] {
        std::vector<std::string> rels;
        for (const WriteOp& w : plan.value().Writes) rels.push_back(w.Rel);
        (void)CreateBackup(work + "/scratch", target, "BeforeInstall", rels);
    });
    // The record: written (flushed, its name forced to the disk) before the
    // first change, and removed (the removal forced too) after the last.
    const Journal journal = startJournal(kOperationInstall, target, work + "/scratch/backups/x", planRels(plan.value().Writes), {});
    const double recordTime = best(3, [&] {
        if (openOperationRecord(work + "/scratch", journal) ||
            !closeFinishedOperation(work + "/scratch", journal).empty()) {
            std::exit(1);
        }
    });
    // The changed folders forced to the disk before the record goes.
    const double durableTime = best(3, [&] {
        if (flushFoldersOf(target, planRels(plan.value().Writes))) std::exit(1);
    });
    // What is left of an install: the writes themselves and the room check.
    const double restTime = installTime - planTime - 2 * snapshotTime - backupTime - recordTime - durableTime;
    std::printf("install_part_plan_s %.4f\ninstall_part_snapshot_each_of_two_s %.4f\ninstall_part_backup_s %.4f\n"
                "install_part_record_s %.4f\ninstall_part_durable_folders_s %.4f\ninstall_part_writes_s %.4f\n",
                planTime, snapshotTime, backupTime, recordTime, durableTime, restTime);

    // Listing backups against hashing all their copies; and its growth.
    const std::string root = realistic.folder;
    fs::remove_all(root + "/backups");
    double list1 = 0, list10 = 0, list20 = 0, list50 = 0;
    for (int n = 1; n <= 50; ++n) {
        if (!install(session.value(), target, n % 2 == 0)) return 1;
        const auto measure = [&] { return best(3, [&] { (void)ListBackups(root); }); };
        if (n == 1) list1 = measure();
        if (n == 10) list10 = measure();
        if (n == 20) {
            list20 = measure();
            std::vector<std::string> copies;
            for (const auto& e : fs::recursive_directory_iterator(root + "/backups")) {
                if (e.is_regular_file() && e.path().parent_path().string().find("/files") != std::string::npos) {
                    copies.push_back(e.path().string());
                }
            }
            const double theirs = opensslTime(copies, work);
            std::printf("list_s_20 %.4f\nopenssl_s_20_backups %.4f\nlist_vs_hash %.3f\n", list20, theirs, list20 / theirs);
        }
        if (n == 50) list50 = measure();
    }
    std::printf("list_growth_s_1 %.4f\nlist_growth_s_10 %.4f\nlist_growth_s_50 %.4f\nlist_per_backup_s %.5f\n", list1,
                list10, list50, (list50 - list1) / 49);

    // Resident memory an install of the large payload adds, against its size;
    // in a child of its own, so nothing earlier counts.
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        auto big = ValidateSource(large.folder);
        const long before = rssKiB();
        const std::string bigTarget = work + "/game2/mods/m/m.mpq/data";
        if (!install(big.value(), bigTarget, true)) _exit(1);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const double growth = static_cast<double>(usage.ru_maxrss - before) * 1024.0;
        std::printf("install_payload_bytes %llu\ninstall_peak_rss_growth_bytes %.0f\ninstall_peak_rss_vs_payload %.3f\n",
                    static_cast<unsigned long long>(large.bytes), growth, growth / static_cast<double>(large.bytes));
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    fs::remove_all(work);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
