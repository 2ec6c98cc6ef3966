/*
 * Turns a refused write into the error box's text and prepares the arguments a restarted copy
 * opens with.
 */
#include "app/write_refusal.h"

#include "app/player_notes.h"
#include "base/text.h"
#include "platform/platform.h"

namespace qm::shell {

InstallerArguments relaunchArguments(std::string_view targetText, bool firstInstall) {
    InstallerArguments opts;
    opts.FirstInstall = firstInstall;
    // The elevated copy starts in another working folder (System32 on
    // Windows): a relative text would name another folder there.
    const std::string_view text = trimSpace(targetText);
    // Empty text skips os::fullPath and stays an empty target. When no full path can be made, the
    // text goes along as typed, untrimmed.
    auto full = text.empty() ? Result<std::string>{std::string()} : os::fullPath(text);
    opts.Target = full.valueOr(std::string(targetText));
    return opts;
}

std::string refusalReport(const AccessRefusal& refusal, std::string_view failedPrefix) {
    const std::string prefix(failedPrefix);
    switch (refusal.verdict) {
        // Built from the folder, without refusal.detail; the other verdicts show the detail, and
        // only Held and WriteProtected add help to it.
        case AccessVerdict::DeniedAsAdministrator: return prefix + deniedAsAdministratorText(refusal.folder);
        case AccessVerdict::Held: return withHelp(prefix + refusal.detail, heldFolderHelp());
        case AccessVerdict::WriteProtected: return withHelp(prefix + refusal.detail, writeProtectedHelp());
        default: return prefix + refusal.detail;
    }
}

}  // namespace qm::shell
