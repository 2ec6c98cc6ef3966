/*
 * Tells the player about a refusal: an error box, or a restart offer that ends with this window
 * closing or a status line.
 */
#include "main_windows/flows/access_refusal.h"

#include "app/player_notes.h"
#include "main_windows/flows/window_actions.h"
#include "main_windows/system/elevation.h"
#include "main_windows/window/controls.h"
#include "main_windows/window/shell_constants.h"
#include "main_windows/window/status_line.h"

namespace qm::shell {

void showAccessRefusal(const AccessRefusal& refusal, std::string_view failedPrefix, std::string_view caption) {
    if (refusal.verdict != AccessVerdict::OfferRestartAsAdministrator) {
        report(refusalReport(refusal, failedPrefix), caption, MB_ICONERROR);
        return;
    }
    // The returned Error is false on success, so the negation means the new copy started. A failed
    // start falls through to the same status line as No.
    if (msgbox(restartOfferText(refusal.folder), kRestartOfferCaption, MB_YESNO | MB_ICONWARNING) == IDYES &&
        !restartAsAdministrator(app().exePath, refusal.relaunch, app().instanceLock, app().main)) {
        DestroyWindow(app().main);
        return;
    }
    showStatus(notRestartedText(refusal.folder));
}

}  // namespace qm::shell
