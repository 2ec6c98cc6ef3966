/*
 * Runs the write-access check ahead of an operation, sorts its result into go-ahead, error or
 * refusal, and words the refusals that go into an error box.
 */
#include "main_windows/access_check.h"

#include "main_windows/controls.h"
#include "main_windows/elevation.h"
#include "main_windows/player_notes.h"

namespace qm::shell {

AccessCheckOutcome checkAccessBeforeWriting(std::string_view dataRoot, const std::string& targetText, bool firstInstall) {
    AccessCheck check = checkWriteAccess(app().installerFolder, dataRoot);
    // The verdict needs both inputs: the check's error and whether this process is already
    // elevated.
    const AccessVerdict verdict = accessVerdict(check.err, runningElevated());
    if (verdict == AccessVerdict::Proceed) return {};
    if (verdict == AccessVerdict::Failed) return {{}, check.err};
    // Filled by position, so the order must match AccessRefusal: verdict, folder, relaunch,
    // detail.
    return {{verdict, check.Folder, {targetText, firstInstall, {}}, check.err.message()}, Error()};
}

std::string refusalReport(const AccessRefusal& refusal, std::string_view failedPrefix) {
    const std::string prefix(failedPrefix);
    switch (refusal.verdict) {
        // Built from the folder alone; the other cases keep the system's text in detail.
        case AccessVerdict::DeniedAsAdministrator: return prefix + deniedAsAdministratorText(refusal.folder);
        case AccessVerdict::Held: return withHelp(prefix + refusal.detail, heldFolderHelp());
        case AccessVerdict::WriteProtected: return withHelp(prefix + refusal.detail, writeProtectedHelp());
        default: return prefix + refusal.detail;
    }
}

}  // namespace qm::shell
