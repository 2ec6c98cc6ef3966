/*
 * Finds out whether an operation could write by creating and removing a small file, rather than by
 * reading permissions. The data root is probed first, then the backups folder, each through its
 * nearest existing ancestor. The first error ends the check, and accessVerdict turns it, with the
 * elevation state, into what the caller should do.
 */
#include "core/write_access.h"

#include <atomic>
#include <chrono>

#include "core/backup_store.h"
#include "core/install_execution.h"
#include "core/path_lexical.h"
#include "platform/platform.h"

namespace qm {

namespace {

// The counter keeps two names apart even when the clock gives the same tick twice; the clock
// varies them between runs.
std::string probeName() {
    static std::atomic<uint64_t> counter{0};
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    return formatf(".tlv_installer_probe_%x_%x", static_cast<unsigned long long>(now),
                   static_cast<unsigned long long>(counter.fetch_add(1)));
}

}  // namespace

Error probeWriteAccess(std::string_view folder) {
    std::string path;
    // A fresh name, so that the probe never truncates a file of the player's.
    for (int attempt = 0;; ++attempt) {
        path = joinPath(folder, probeName(), kNativeStyle);
        // Only a not-found answer makes a name usable. Any other stat error is returned as it is,
        // so that an access denial reaches the verdict.
        auto st = os::stat(path);
        if (!st.ok() && st.err.isNotFound()) break;
        if (!st.ok()) return st.err;
        // Attempts run from 0 to 8, so the ninth taken name gives up.
        if (attempt == 8) return errorf("cannot pick a probe file name in %s", folder);
    }
    auto file = os::openReadWrite(path);
    if (!file.ok()) return file.err;
    if (Error e = os::close(file.value)) {
        (void)os::removeFile(path);
        return e;
    }
    // A failed removal counts as a failed probe: a folder that takes new files but will not let
    // them go is refused too.
    return os::removeFile(path);
}

AccessCheck checkWriteAccess(std::string_view installerFolder, std::string_view dataRoot) {
    const std::string backups = joinPath(installerFolder, kBackupsFolder, kNativeStyle);
    for (std::string_view wanted : {dataRoot, std::string_view(backups)}) {
        auto folder = existingAncestor(wanted);
        // Without an ancestor the wanted path is reported; after a failed probe, the folder that
        // was really tried.
        if (!folder.ok()) return {std::string(wanted), folder.err};
        if (Error e = probeWriteAccess(folder.value)) return {folder.value, e};
    }
    return {};
}

AccessVerdict accessVerdict(const Error& probeErr, bool elevated) {
    if (!probeErr) return AccessVerdict::Proceed;
    if (probeErr.kind() != ErrorKind::AccessDenied) return AccessVerdict::Failed;
    return elevated ? AccessVerdict::DeniedAsAdministrator : AccessVerdict::OfferRestartAsAdministrator;
}

}  // namespace qm
