/*
 * Checks write access and sorts the result three ways: go ahead, plain error, or a refusal
 * carrying what a restarted copy opens with.
 */
#include "main_windows/flows/access_check.h"

#include "app/player_notes.h"
#include "main_windows/system/elevation.h"
#include "main_windows/window/controls.h"
#include "platform/platform.h"

namespace qm::shell {

AccessCheckOutcome checkAccessBeforeWriting(std::string_view dataRoot, const std::string& targetText, bool firstInstall) {
    AccessCheck check = checkWriteAccess(app().installerFolder, dataRoot);
    const AccessVerdict verdict = accessVerdict(check.err, runningElevated());
    if (verdict == AccessVerdict::Proceed) return {};
    if (verdict == AccessVerdict::Failed) return {.err = check.err};
    // err stays empty here, so a caller has to look at the verdict too.
    return {.refusal = {verdict, check.Folder, relaunchArguments(targetText, firstInstall), check.err.message()}};
}

}  // namespace qm::shell
