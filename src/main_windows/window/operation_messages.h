#pragma once
// The message each operation's worker posts when it ends; window_proc runs
// its handler.

#include <windows.h>

#include "app/operation_descriptors.h"
#include "main_windows/window/shell_constants.h"

namespace qm::shell {

constexpr UINT doneMessageOf(OperationKind kind) {
    switch (kind) {
        case OperationKind::Install: return kInstallDone;
        case OperationKind::Restore: return kRestoreDone;
        case OperationKind::Remove: return kRemoveDone;
        case OperationKind::Undo: return kRecoveryDone;
        case OperationKind::LauncherChange: return kLaunchOptionDone;
        case OperationKind::TidyBackups: return kTidyDone;
    }
    return 0;
}

}  // namespace qm::shell
