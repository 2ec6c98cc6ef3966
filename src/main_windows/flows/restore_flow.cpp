#include "main_windows/flows/restore_flow.h"

#include <optional>

#include "app/backup_choice.h"
#include "app/confirmations.h"
#include "app/operation_descriptors.h"
#include "app/player_notes.h"
#include "app/target_model.h"
#include "base/path_lexical.h"
#include "base/text.h"
#include "core/files/paths.h"
#include "core/game/target_resolution.h"
#include "core/operations/restore.h"
#include "core/payload/mod_info.h"
#include "main_windows/flows/chosen_backup.h"
#include "main_windows/flows/installed_view.h"
#include "main_windows/flows/launcher_flow.h"
#include "main_windows/flows/list_workers.h"
#include "main_windows/flows/recovery_flow.h"
#include "main_windows/flows/target_operation.h"
#include "main_windows/flows/window_actions.h"
#include "main_windows/system/game_process.h"
#include "main_windows/system/this_system.h"
#include "main_windows/window/controls.h"
#include "main_windows/window/shell_constants.h"
#include "main_windows/window/status_line.h"
#include "main_windows/window/ui_state.h"
#include "main_windows/window/window_state.h"
#include "platform/platform.h"

namespace qm::shell {

namespace {


// A remove that took the whole mod folder away is put back into the data
// root it recorded: the mod folder or .mpq folder named in the field no
// longer holds anything the target rules could find.
std::string recordedTargetNamed(const std::string& typed, const BackupManifest& manifest) {
    if (manifest.Kind != kKindBeforeRemove || !isInModFolder(manifest.DataRoot)) return typed;
    auto named = os::fullPath(trimSpace(typed));
    if (!named.ok()) return typed;
    const std::string mpq = modFolderOf(manifest.DataRoot);
    const std::string modFolder = parentPath(mpq, kNativeStyle);
    if (samePath(named.value(), mpq) || samePath(named.value(), modFolder)) return manifest.DataRoot;
    return typed;
}

// What only a restore tells the window.
struct RestoreOutcome : WriteOutcome {
    // Back at a state without this mod (before its first install): the
    // launcher's view, so that a -mod left naming it can be offered to go.
    bool modGone = false;
    LauncherView launcherAfter;
};

// On the worker, with the target locked.
void restoreOn(const std::string& dataRoot, RestoreOutcome& out, const BackupInfo& chosen) {
    RestoreResult r = RestoreBackup(app().installerFolder, dataRoot, chosen.Folder);
    out.backup = r.BackupFolder;
    out.leftBehind = r.LeftBehind;
    out.err = r.err;
    out.holders = holdersAfter(r.err, dataRoot, entryPaths(chosen.Manifest.Entries),
                               entryPaths(chosen.Manifest.ModFolderEntries));
    if (r.err) return;
    const TargetModel after = readTargetModel(dataRoot, false, nullptr, thisSystem());
    out.modGone = after.folderExists && !after.holdsMod;
    out.launcherAfter = after.launcher;
}

}  // namespace

void beginRestore() {
    const OperationDescriptor& op = operationOf(OperationKind::Restore);
    if (refusedInTemporaryFolder(op.texts.confirmCaption)) return;
    std::optional<BackupInfo> selected = selectedBackup();
    if (!selected) {
        msgbox("복구할 백업을 선택하세요.", op.texts.confirmCaption, MB_ICONWARNING);
        return;
    }
    const std::string& recorded = selected->Manifest.DataRoot;
    const std::string into = recorded.empty() ? getText(kTargetField) : recorded;
    const int answer = msgbox(restoreQuestion() + restoreDetails(*selected, into, systemLocalTime), op.texts.confirmCaption,
                              MB_YESNO | MB_ICONWARNING);
    if (answer != IDYES) return;
    BackupInfo chosen = std::move(*selected);
    std::string typedTarget = getText(kTargetField);
    bool firstInstall = checked(kFirstInstallBox);
    // A restore goes back to its own target: with nothing typed, the one the backup recorded.
    if (trimSpace(typedTarget).empty() && !chosen.Manifest.DataRoot.empty()) {
        typedTarget = chosen.Manifest.DataRoot;
        firstInstall = false;
        setText(kTargetField, typedTarget);
        setChecked(kFirstInstallBox, false);
    }
    typedTarget = recordedTargetNamed(typedTarget, chosen.Manifest);
    startWriting(OperationKind::Restore, [=, chosen = std::move(chosen)] {
        runOnTarget<RestoreOutcome>({.typed = typedTarget, .firstInstall = firstInstall},
                                    OperationKind::Restore,
                                    [&](const std::string& dataRoot, RestoreOutcome& out) { restoreOn(dataRoot, out, chosen); });
    });
}

void onRestoreDone() {
    const OperationDescriptor& op = operationOf(OperationKind::Restore);
    const RestoreOutcome r = takeOutcome<RestoreOutcome>();
    if (stoppedBeforeWriting(r, op)) return;
    if (r.err) {
        // A restore writes no failure log: the text is its error, help and holders.
        reportFailedChange(r, op);
        return;
    }
    const std::string text = "복구 완료\n복구 직전 백업: " + r.backup + leftBehindNote(r.leftBehind);
    boxesFollowTheTarget();
    showResult(text);
    msgbox(text, op.texts.doneCaption, MB_ICONINFORMATION);
    // Back before this mod came, a -mod naming it is offered to go, as after a remove.
    if (r.modGone && offerTakingModOut(r.launcherAfter, ModGone::NothingInstalled)) return;  // its end reads the backups again
    refreshBackups();
}

void onBackupChosen() {
    // While an operation runs the field belongs to it.
    if (windowState().busy) return;
    const std::optional<BackupInfo> selected = selectedBackup();
    if (!selected) return;
    // Chosen among the lines a listing still grows: kept when the whole list comes.
    if (windowState().listing.running()) windowState().chosenWhileListing = selected->Folder;
    const std::string& dataRoot = selected->Manifest.DataRoot;
    if (!dataRoot.empty()) nameTarget(dataRoot);
    showStatus(chosenBackupText());
}

}  // namespace qm::shell
