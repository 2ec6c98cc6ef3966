// How long a player waits at a start for the backup list, with many backups
// in the installer folder against a few: the time from the installer's start
// to its status telling "백업 N개 확인". The backups are one backup that a
// real install made over an earlier one, with the realistic payload beside
// the installer, copied under other names with hard links: every copy is a
// valid backup of its own, listed and checked as any. Each count is started
// twice and the second start is the one compared: the first, right after the
// backups are made, warms the caches (and fills whatever the installer keeps
// for its next start). Prints "name value" lines; not a test.
//   backups_start_bench <QuillmereInstaller.exe> <work folder> [many] [few]
// The work folder lies outside the temporary folder, where the installer
// would stop at its start to warn.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_support.h"
#include "core/operations/backup_store.h"
#include "core/operations/install_execution.h"
#include "core/operations/install_plan.h"
#include "core/payload/source_inspection.h"
#include "main_windows/window/shell_constants.h"
#include "started_window.h"
#include "support/payload_shapes.h"

namespace fs = std::filesystem;
using namespace qm;
using bench::allOn;
using bench::nowMs;

namespace {

using shell::kStatusLabel;  // the whole status, the lead and the notes under it
using shell::kStatusLead;   // the lead alone, as the window tests read it
constexpr double kListTimeoutMs = 600000;

// The installer folder with the realistic payload and the installer in it,
// and the newest backup of a second install over a first into target, saved
// as model; the folder's own backups are gone again.
bool makeModel(const fs::path& installer, const fs::path& exe, const fs::path& target, const fs::path& model) {
    std::error_code ec;
    fs::remove_all(installer, ec);
    fs::remove_all(model, ec);
    fs::remove_all(target, ec);
    if (!test::makeRealisticPayload(installer.string())) return false;
    fs::copy_file(exe, installer / exe.filename(), ec);
    if (ec) return false;
    auto session = ValidateSource(installer.string());
    if (session.error()) {
        std::fprintf(stderr, "payload: %s\n", session.error().message().c_str());
        return false;
    }
    for (bool bonus : {true, false}) {
        auto plan = BuildInstallPlan(session.value(), target.string(), allOn(bonus));
        if (plan.error()) return false;
        if (InstallResult r = ExecuteInstall(installer.string(), plan.value()); r.err) {
            std::fprintf(stderr, "install: %s\n", r.err.message().c_str());
            return false;
        }
    }
    auto listed = ListBackups(installer.string());
    if (!listed.ok() || listed.value().size() != 2) return false;
    fs::copy(listed.value().front().Folder, model, fs::copy_options::recursive, ec);
    if (ec) return false;
    fs::remove_all(installer / "backups", ec);
    return !ec;
}

// The model's folders made again under to, its files linked there.
bool linkTree(const fs::path& model, const fs::path& to) {
    std::error_code ec;
    fs::create_directories(to, ec);
    for (fs::recursive_directory_iterator it(model, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path copy = to / fs::relative(it->path(), model);
        if (it->is_directory()) {
            fs::create_directories(copy, ec);
        } else {
            fs::create_hard_link(it->path(), copy, ec);
        }
        if (ec) {
            std::fprintf(stderr, "%s: %s\n", copy.string().c_str(), ec.message().c_str());
            return false;
        }
    }
    return !ec;
}

// count backups beside the installer, each the model under its own name.
bool makeBackups(const fs::path& installer, const fs::path& model, int count) {
    const fs::path backups = installer / "backups";
    std::error_code ec;
    fs::remove_all(backups, ec);
    for (int i = 0; i < count; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "20260101_%06d.000000000_BeforeInstall", i);
        if (!linkTree(model, backups / name)) return false;
    }
    return true;
}

// Milliseconds from the installer's start to its status telling count
// backups; negative when it never does.
double timeToListed(const std::wstring& exe, int count) {
    const std::wstring want = L"백업 " + std::to_wstring(count) + L"개 확인";
    bench::StartedProgram program;
    const double started = nowMs();
    if (!program.start(exe)) return -1;
    while (nowMs() - started < kListTimeoutMs) {
        if (program.shownWindow() != nullptr &&
            (program.controlText(kStatusLead) == want ||
             program.controlText(kStatusLabel).find(want) != std::wstring::npos)) {
            return nowMs() - started;
        }
        Sleep(2);
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: backups_start_bench <QuillmereInstaller.exe> <work folder> [many] [few]\n");
        return 2;
    }
    const fs::path exe = fs::absolute(argv[1]);
    const fs::path work = fs::absolute(fs::path(argv[2]) / "backups-start");
    const int many = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1000;
    const int few = argc > 4 ? std::max(1, std::atoi(argv[4])) : 10;
    const fs::path installer = work / "installer", model = work / "model";
    const fs::path target = work / "game" / "mods" / "m" / "m.mpq" / "data";
    if (!makeModel(installer, exe, target, model)) {
        std::fprintf(stderr, "backups_start_bench: the model backup could not be made under %s\n",
                     work.string().c_str());
        return 1;
    }
    const std::wstring started = (installer / exe.filename()).wstring();
    double first[2] = {0, 0}, second[2] = {0, 0};
    const int counts[2] = {few, many};
    for (int k = 0; k < 2; ++k) {
        const double madeFrom = nowMs();
        if (!makeBackups(installer, model, counts[k])) return 1;
        std::printf("make_%d_backups_s %.1f\n", counts[k], (nowMs() - madeFrom) / 1000);
        std::fflush(stdout);
        first[k] = timeToListed(started, counts[k]);
        second[k] = first[k] < 0 ? -1 : timeToListed(started, counts[k]);
        if (second[k] < 0) {
            std::fprintf(stderr, "backups_start_bench: the status never told %d backups\n", counts[k]);
            return 1;
        }
    }
    std::error_code ec;
    fs::remove_all(work, ec);
    for (int k = 0; k < 2; ++k) {
        std::printf("start_%d_backups_first_ms %.1f\nstart_%d_backups_ms %.1f\n", counts[k], first[k], counts[k],
                    second[k]);
    }
    std::printf("start_%d_vs_%d_backups %.2f\n", many, few, second[1] / second[0]);
    return 0;
}
