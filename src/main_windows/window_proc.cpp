#include "main_windows/window_proc.h"

#include "app/backup_labels.h"
#include "app/operation_descriptors.h"
#include "app/player_notes.h"
#include "main_windows/flows/browse_flow.h"
#include "main_windows/flows/install_flow.h"
#include "main_windows/flows/installed_view.h"
#include "main_windows/flows/launcher_flow.h"
#include "main_windows/flows/list_workers.h"
#include "main_windows/flows/recovery_flow.h"
#include "main_windows/flows/remove_flow.h"
#include "main_windows/flows/restore_flow.h"
#include "main_windows/flows/target_operation.h"
#include "main_windows/flows/tidy_flow.h"
#include "main_windows/flows/window_actions.h"
#include "main_windows/window/accessible_names.h"
#include "main_windows/window/backup_list_width.h"
#include "main_windows/window/controls.h"
#include "main_windows/window/operation_messages.h"
#include "main_windows/window/shell_constants.h"
#include "main_windows/window/status_line.h"
#include "main_windows/window/ui_state.h"
#include "main_windows/window/window_focus.h"
#include "main_windows/window/window_layout.h"
#include "main_windows/window/window_state.h"

namespace qm::shell {

namespace {

// A close while an operation writes the player's files would stop it
// halfway; the player is asked to wait instead, told what runs.
bool refuseCloseWhileWriting() {
    const std::optional<OperationKind> running = windowState().running;
    if (!running) return false;
    msgbox(operationOf(*running).texts.closeRefusal, "Quillmere Installer", MB_ICONWARNING);
    return true;
}

// The window thread's end of each operation: its outcome taken and shown.
struct OperationEnd {
    OperationKind kind;
    void (*onDone)();
};
constexpr OperationEnd kOperationEnds[] = {
    {OperationKind::Install, onInstallDone},     {OperationKind::Restore, onRestoreDone},
    {OperationKind::Remove, onRemoveDone},       {OperationKind::Undo, onRecoveryDone},
    {OperationKind::LauncherChange, onLaunchOptionDone}, {OperationKind::TidyBackups, onTidyDone},
};

// The end of an operation: its own handler, then a record found meanwhile.
bool operationEnded(UINT message) {
    for (const OperationEnd& end : kOperationEnds) {
        if (doneMessageOf(end.kind) != message) continue;
        end.onDone();
        recheckDeferredInterrupted();
        return true;
    }
    return false;
}

// What the player did to a control that is not a command of its own: chose
// a backup, clicked a shrine box, left the target field.
void noteNotification(unsigned id, unsigned code) {
    if (id == kBackupList && code == CBN_SELCHANGE) onBackupChosen();
    // Measured as it drops: the font, the DPI and the monitor may have changed since it was filled.
    if (id == kBackupList && code == CBN_DROPDOWN) fitDroppedListWidth(control(kBackupList));
    // What the field names changes with every letter: the controls follow it,
    // never a folder named before.
    if (id == kTargetField && code == EN_CHANGE) readNamedTarget();
    if (id == kTargetField && code == EN_KILLFOCUS) onTargetFieldLeft();
    if (id == kFirstInstallBox && code == BN_CLICKED) readNamedTarget();
    if (id >= static_cast<unsigned>(kFirstShrineBox) && code == BN_CLICKED) noteShrineBoxClicked(static_cast<int>(id));
}

}  // namespace

LRESULT CALLBACK wndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_DESTROY:
            forgetControlNames();
            PostQuitMessage(0);
            return 0;
        case WM_ACTIVATE:
            // A window that is no dialog gets the focus itself on activation;
            // it goes back to the control the player left instead.
            if (LOWORD(wParam) == WA_INACTIVE) {
                keepFocus();
                return 0;
            }
            if (HIWORD(wParam) != 0) break;  // minimised
            settleFocus();
            return 0;
        case WM_CLOSE:
            if (refuseCloseWhileWriting()) return 0;
            break;
        case WM_DPICHANGED: {
            // Moved to a monitor of another scale: take the suggested size and lay out again.
            const RECT* r = reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(hwnd, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            applyDpi(HIWORD(wParam));
            return 0;
        }
        case WM_SIZE:
            followWindowSize(hwnd);
            return 0;
        case WM_GETMINMAXINFO:
            limitWindowSize(*reinterpret_cast<MINMAXINFO*>(lParam));
            return 0;
        case WM_COMMAND:
            noteNotification(loword(wParam), HIWORD(wParam));
            switch (loword(wParam)) {
                case kBrowseButton: browseCommand(hwnd); break;
                case kInspectButton: inspectSource(); break;
                case kInstallButton: beginInstall(); break;
                case kRefreshButton:
                    // What the player may have changed outside (a launcher's settings) is read again too.
                    refreshBackups();
                    readNamedTarget();
                    break;
                case kRestoreButton: beginRestore(); break;
                case kRemoveButton: beginRemove(); break;
                case kPlayButton: beginPlay(); break;
                case kLaunchOptionButton: beginLaunchOption(); break;
                case kTidyButton: beginTidy(); break;
                default: break;
            }
            return 0;
        case kInspectionDone: onInspectionDone(); return 0;
        case kBackupListDone: onBackupListDone(); return 0;
        case kBackupListProgress: onBackupListProgress(); return 0;
        case kPlanReady: onQuestionPosed(); return 0;
        case kBrowseStartReady: openPendingBrowse(hwnd); return 0;
        case kInterruptedFound: onInterruptedFound(); return 0;
        case kInstalledRead: onInstalledRead(); return 0;
        case kJobFailed: onJobFailed(); recheckDeferredInterrupted(); return 0;
        case WM_TIMER:
            if (wParam == kBrowseTimer) {
                openPendingBrowse(hwnd);
                return 0;
            }
            break;
        default:
            // Each ends an operation, and its boxes are closed when it returns.
            if (operationEnded(message)) return 0;
            break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace qm::shell
