/*
 * Writes a failure report as one text file whose name carries the local time and the phase that
 * failed. The name is settled by trying to create the file, moving to a numbered suffix while
 * names are taken, and the report is then formatted and written in one go. Trouble before the file
 * exists gives an empty path.
 */
#include "core/operations/failure_log.h"

#include "base/path_lexical.h"
#include "core/app_info.h"
#include "core/files/held_path.h"
#include "core/operations/time_text.h"
#include "platform/platform.h"

namespace qm {

namespace {

constexpr int kMostLogsPerSecond = 100;

// "INSTALL_FAILED" for the phase "install": the log is named for what failed.
std::string failedName(std::string_view phase) {
    std::string name;
    for (const char c : phase.empty() ? std::string_view("install") : phase) {
        // Only the letters a to z are raised; other characters pass through as they are.
        name.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    }
    return name + "_FAILED";
}

}  // namespace

std::string WriteFailureLog(std::string_view folder, const FailureReport& r) {
    auto named = os::localNow();
    if (!named.ok()) return {};
    // A second failure in the same second gets the next free name, never
    // the first one's file.
    std::string path;
    Result<os::File> file;
    // The first try has no suffix, the later ones "_2" up to "_100"; if all are taken, the last
    // error remains in file and the path comes back empty.
    for (int n = 1; n <= kMostLogsPerSecond; ++n) {
        const std::string suffix = n == 1 ? "" : formatf("_%d", n);
        path = joinPath(folder, logStamp(named.value()) + "_" + failedName(r.Phase) + suffix + ".log", kNativeStyle);
        auto held = holdPath(folder, path);
        if (!held.ok()) return {};
        // CreateNew makes the creation itself the test for a free name, so no other writer can
        // take it between a look and the open.
        file = os::openFileIn(held.value().folder(), held.value().name, os::FileMode::CreateNew);
        if (file.ok() || file.error().kind() != ErrorKind::AlreadyExists) break;
    }
    if (!file.ok()) return {};
    // The clock is read again for the Time line; if that fails, the time used in the name stands
    // in.
    auto now = os::localNow();
    const std::string time = now.ok() ? rfc3339(now.value(), false) : rfc3339(named.value(), false);
    // Stands in for a null Err, so that the format has an error to print.
    const Error none;
    const std::string text = formatf(
        "Installer: %s %s\nMod: %s %s\nTime: %s\nSource root: %s\nSelected target: %s\nResolved dataRoot: %s\n"
        "First install: %v\nPhase: %s\nError: %v\nBackup folder: %s\nRollback: %s\nSource commit: %s\n",
        kAppName, kAppVersion, kModName, kModVersion, time, r.SourceRoot, r.SelectedTarget, r.ResolvedDataRoot,
        r.FirstInstall, r.Phase, r.Err != nullptr ? *r.Err : none, r.BackupFolder, r.Rollback, kSourceCommit);
    (void)os::writeAll(file.value(), text.data(), text.size());
    (void)os::flush(file.value());
    (void)os::close(file.value());
    return path;
}

}  // namespace qm
