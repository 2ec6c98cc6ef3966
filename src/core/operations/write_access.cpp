/*
 * Finds out whether files can be created in a folder by creating one that vanishes when closed.
 * checkWriteAccess picks the folders and stops at the first that fails, probeWriteAccess tries a
 * single one, and accessVerdict turns the resulting error, together with the elevation state, into
 * what to do next.
 */
#include "core/operations/write_access.h"

#include <atomic>
#include <chrono>

#include "base/path_lexical.h"
#include "core/operations/backup_store.h"
#include "core/files/held_path.h"
#include "core/operations/disk_room.h"
#include "platform/platform.h"

namespace qm {

namespace {

std::string probeName() {
    // Shared by the whole process, so that two probes within one clock tick still get different
    // names.
    static std::atomic<uint64_t> counter{0};
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    return formatf(".tlv_installer_probe_%x_%x", static_cast<unsigned long long>(now),
                   static_cast<unsigned long long>(counter.fetch_add(1)));
}

}  // namespace

Error probeWriteAccess(std::string_view folder) {
    auto held = os::openFolder(folder, os::AtPath::Follow);
    if (!held.ok()) return held.error();
    // A fresh name, made only if no file has it, so that the probe never
    // touches a file of the player's.
    for (int attempt = 0;; ++attempt) {
        const std::string name = probeName();
        // Removed by its own closing, so that no failure can leave it behind.
        auto file = os::openFileIn(held.value(), name, os::FileMode::CreateTemporary);
        if (!file.ok()) {
            // Only a name already taken is worth another try; after nine names in all, the error
            // goes back to the caller.
            if (file.error().kind() == ErrorKind::AlreadyExists && attempt < 8) continue;
            return file.error();
        }
        return os::close(file.value());
    }
}

AccessCheck checkWriteAccess(std::string_view installerFolder, std::string_view dataRoot) {
    const std::string backups = joinPath(installerFolder, kBackupsFolder, kNativeStyle);
    for (std::string_view wanted : {dataRoot, std::string_view(backups)}) {
        // The wanted folder may not exist yet, so its nearest existing ancestor is probed, and a
        // refusal names that ancestor.
        auto folder = existingAncestor(wanted);
        if (!folder.ok()) return {std::string(wanted), folder.error()};
        if (Error e = probeWriteAccess(folder.value())) return {folder.value(), e};
    }
    return {};
}

AccessVerdict accessVerdict(const Error& probeErr, bool elevated) {
    if (!probeErr) return AccessVerdict::Proceed;
    if (probeErr.kind() == ErrorKind::Held) return AccessVerdict::Held;
    if (probeErr.kind() == ErrorKind::WriteProtected) return AccessVerdict::WriteProtected;
    // Elevation counts only past this line, for a plain denial.
    if (probeErr.kind() != ErrorKind::AccessDenied) return AccessVerdict::Failed;
    return elevated ? AccessVerdict::DeniedAsAdministrator : AccessVerdict::OfferRestartAsAdministrator;
}

}  // namespace qm
