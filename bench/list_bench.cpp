// The backup list at many backups, against the same list at few, measured in
// one run. Prints "name value" lines: ratios of two times, the raw times and
// the bytes a listing reads per backup for context.
// Usage: list_bench [work folder] [many] [few]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "bench_support.h"
#include "core/files/fingerprint.h"
#include "core/operations/backup_store.h"
#include "core/operations/checked_copies.h"
#include "core/operations/install_execution.h"
#include "core/operations/install_plan.h"
#include "core/payload/source_inspection.h"
#include "support/payload_shapes.h"

namespace fs = std::filesystem;
using namespace qm;
using bench::allOn;
using bench::best;

namespace {

// count backups beside installer, each the same backup of a second install
// over a first under another name. The copies are hard links: the disk holds
// one backup's bytes, and each listing still reads every copy of every backup.
bool makeBackups(const std::string& installer, const fs::path& model, int count) {
    const fs::path backups = fs::path(installer) / "backups";
    fs::remove_all(backups);
    std::error_code ec;
    for (int i = 0; i < count; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "20260101_%06d.000000000_BeforeInstall", i);
        fs::create_directories(backups / name, ec);
        fs::copy(model, backups / name, fs::copy_options::recursive | fs::copy_options::create_hard_links, ec);
        if (ec) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string work = (argc > 1 ? std::string(argv[1]) : std::string("/tmp")) + "/qm-list-bench-" +
                             std::to_string(getpid());
    const int many = argc > 2 ? std::atoi(argv[2]) : 1000;
    const int few = argc > 3 ? std::atoi(argv[3]) : 10;
    fs::remove_all(work);
    const auto realistic = test::makeRealisticPayload(work + "/installer");
    if (!realistic) return 1;
    auto session = ValidateSource(realistic->folder);
    if (session.error()) return 1;
    const std::string target = work + "/game/mods/m/m.mpq/data";
    for (bool bonus : {true, false}) {
        auto plan = BuildInstallPlan(session.value(), target, allOn(bonus));
        if (plan.error() || ExecuteInstall(realistic->folder, plan.value()).err) return 1;
    }
    auto listed = ListBackups(realistic->folder);
    if (!listed.ok() || listed.value().empty()) return 1;
    const BackupInfo model = listed.value().front();
    uint64_t perBackup = 0;
    for (const auto* entries : {&model.Manifest.Entries, &model.Manifest.ModFolderEntries}) {
        for (const BackupEntry& e : *entries) perBackup += e.Existed ? static_cast<uint64_t>(e.Size) : 0;
    }
    const fs::path saved = fs::path(work) / "model";
    fs::copy(model.Folder, saved, fs::copy_options::recursive);

    // Hashing the same bytes once: what a listing that reads every copy costs at least.
    const double hashOnce = best(3, [&] {
        for (const BackupEntry& e : model.Manifest.Entries) {
            if (e.Existed) (void)hashFile((saved / "files" / e.Path).string());
        }
    });
    const fs::path index = fs::path(realistic->folder) / "backups" / std::string(kCheckedCopiesFile);
    const auto listAll = [&](int count) {
        auto r = ListBackups(realistic->folder);
        if (!r.ok() || static_cast<int>(r.value().size()) != count) std::exit(1);
    };
    // first: every copy hashed, as each listing did before the index; second: the index vouches.
    double first[2] = {0, 0}, second[2] = {0, 0};
    uint64_t indexBytes = 0;
    const int counts[2] = {few, many};
    for (int k = 0; k < 2; ++k) {
        if (!makeBackups(realistic->folder, saved, counts[k])) return 1;
        (void)ListBackups(realistic->folder);  // warms the cache
        first[k] = best(k == 0 ? 5 : 2, [&] {
            fs::remove(index);
            listAll(counts[k]);
        });
        second[k] = best(5, [&] { listAll(counts[k]); });
        indexBytes = fs::file_size(index);
    }
    uint64_t manifestBytes = fs::file_size(saved / std::string(kManifestFile));
    std::printf("list_first_s_%d %.4f\nlist_first_s_%d %.4f\nlist_second_s_%d %.4f\nlist_second_s_%d %.4f\n", few, first[0], many,
                first[1], few, second[0], many, second[1]);
    // A second listing of many against a listing of few as every listing was before the index.
    std::printf("list_%d_vs_%d_backups %.2f\n", many, few, second[1] / first[0]);
    // Both second listings: what the index leaves growing with the count.
    std::printf("second_list_%d_vs_%d_backups %.2f\n", many, few, second[1] / second[0]);
    std::printf("first_list_%d_vs_hash %.2f\n", many, first[1] / (hashOnce * many));
    // A first listing reads each manifest and copy; a second only the index, which holds the manifests too.
    std::printf("list_bytes_per_backup_first %llu\nlist_bytes_per_backup_second %llu\nhash_one_backup_s %.5f\n",
                static_cast<unsigned long long>(perBackup + manifestBytes),
                static_cast<unsigned long long>(indexBytes / static_cast<uint64_t>(many)), hashOnce);
    fs::remove_all(work);
    return 0;
}
