#include "main_windows/flows/remove_flow.h"
#include "app/confirmations.h"
#include "main_windows/system/this_system.h"

#include <memory>

#include "app/operation_descriptors.h"
#include "app/player_notes.h"
#include "base/path_lexical.h"
#include "base/text.h"
#include "core/operations/failure_log.h"
#include "core/operations/remove_execution.h"
#include "core/payload/mod_info.h"
#include "main_windows/flows/installed_view.h"
#include "main_windows/flows/launcher_flow.h"
#include "main_windows/flows/list_workers.h"
#include "main_windows/flows/recovery_flow.h"
#include "main_windows/flows/target_operation.h"
#include "main_windows/flows/window_actions.h"
#include "main_windows/system/game_process.h"
#include "main_windows/window/controls.h"
#include "main_windows/window/shell_constants.h"
#include "main_windows/window/status_line.h"
#include "main_windows/window/ui_state.h"

namespace qm::shell {

namespace {

const std::string kNothingInstalledText = "이 폴더에는 이 모드가 설치되어 있지 않습니다.";

// mods\<name> of a data root inside a mod folder: <name>.
std::string modNameOf(std::string_view dataRoot) {
    const std::string named = parentPath(modFolderOf(dataRoot), kNativeStyle);
    return std::string(lastElement(named));
}

// What only a remove tells the window.
struct RemoveOutcome : WriteOutcome {
    // The target held nothing of this mod; the marker files it kept because
    // someone else changed them; the mod folder itself went.
    bool nothingInstalled = false;
    std::vector<std::string> kept;
    bool modFolderRemoved = false;
    // After a remove that took the mod folder away: the launcher's view of
    // the game, so that -mod can be offered to go too.
    LauncherView launcherAfter;
};

std::string confirmationText(const RemovePlan& plan) {
    TargetNotes notes;
    notes.gameRunning = processRunningInSession(kGameProcessName);
    return removeQuestion(plan) +
           confirmationNotes(notes);
}

// On the worker, with the target locked: plan, ask, remove.
void removeOn(const std::string& dataRoot, RemoveOutcome& out, const std::string& typedTarget, bool firstInstall,
              const SourceSession& source) {
    const OperationDescriptor& op = operationOf(OperationKind::Remove);
    if (firstInstall) {
        out.refusedText = "[모드폴더 없음]이 체크되어 있으면 제거할 수 없습니다. 체크를 끄고 이 모드를 설치한 모드 폴더"
                          "(mods\\Talvrin)를 고르세요.";
        return;
    }
    auto plan = BuildRemovePlan(source, dataRoot);
    if (plan.error()) {
        out.err = plan.error();
        return;
    }
    if (!plan.value().holdsThisMod()) {
        out.nothingInstalled = true;
        out.kept = plan.value().Kept;
        return;
    }
    if (!askPlayer(confirmationText(plan.value()), std::string(op.texts.confirmCaption))) {
        out = {};  // cancelled: no error and no backup
        return;
    }
    RemoveResult result = ExecuteRemove(app().installerFolder, plan.value());
    takeChangeOutcome(out, result,
                      {.Phase = op.record,
                       .SourceRoot = source.Root,
                       .SelectedTarget = typedTarget,
                       .ResolvedDataRoot = dataRoot});
    out.kept = plan.value().Kept;
    out.modFolderRemoved = result.ModFolderRemoved;
    if (result.ModFolderRemoved) out.launcherAfter = readLauncherView(dataRoot, thisSystem());
    std::vector<std::string> modFolderRels = plan.value().ModFolderRemovals;
    std::vector<std::string> rels = plan.value().Removals;
    for (const WriteOp& w : plan.value().Writes) rels.push_back(w.Rel);
    out.holders = holdersAfter(result.err, dataRoot, rels, modFolderRels);
}

}  // namespace

void beginRemove() {
    const OperationDescriptor& op = operationOf(OperationKind::Remove);
    if (refusedInTemporaryFolder(op.texts.name)) return;
    const std::string typedTarget = getText(kTargetField);
    const std::shared_ptr<const SourceSession> source = inspectedSource(op.texts.name);
    if (!source) return;
    // The box names a folder to lay a mod out in; a remove needs the mod
    // folder, which the worker finds there when it is inside.
    const bool firstInstall = checked(kFirstInstallBox);
    startWriting(OperationKind::Remove, [=] {
        runOnTarget<RemoveOutcome>({.typed = typedTarget, .firstInstall = firstInstall},
                                   OperationKind::Remove, [&](const std::string& dataRoot, RemoveOutcome& out) {
                                       removeOn(dataRoot, out, typedTarget, firstInstall, *source);
                                   });
    });
}

void onRemoveDone() {
    const OperationDescriptor& op = operationOf(OperationKind::Remove);
    const RemoveOutcome r = takeOutcome<RemoveOutcome>();
    if (stoppedBeforeWriting(r, op)) return;
    if (r.err) {
        reportFailedChange(r, op);
    } else if (r.nothingInstalled) {
        report(kNothingInstalledText + onlyChangedFilesNote(r.kept), op.texts.name, MB_ICONINFORMATION);
    } else if (!r.backup.empty()) {
        boxesFollowTheTarget();
        // -mod still naming the folder: the window offers to take it out
        // after this box, or, where it cannot, tells the player to.
        const bool optionLeft = r.modFolderRemoved && r.launcherAfter.option.State == ModOptionState::Present;
        const bool offered = optionLeft && canOfferTakingModOut(r.launcherAfter);
        std::string text = "제거 완료\n백업: " + r.backup + keptFilesNote(r.kept);
        if (r.modFolderRemoved) {
            text += modFolderRemovedNote(modNameOf(r.dataRoot), optionLeft && !offered ? ModFolderOptionNote::TakeItOut
                                                                                       : ModFolderOptionNote::None);
            // Named as before the first install: the game's mods folder, the box ticked.
            setText(kTargetField, parentPath(parentPath(modFolderOf(r.dataRoot), kNativeStyle), kNativeStyle));
            setChecked(kFirstInstallBox, true);
        }
        text += leftBehindNote(r.leftBehind);
        showResult(text);
        readNamedTarget();
        msgbox(text, op.texts.doneCaption, MB_ICONINFORMATION);
        if (offered) {
            if (offerTakingModOut(r.launcherAfter)) return;  // its end reads the backups again
            // A note, so that it stays under the backup list's count.
            setStatusNote(StatusNote::StartHint,
                          optionLeftAfterRemoveText(launcherName(r.launcherAfter.kind), r.launcherAfter.modName));
        }
        refreshBackups();
    } else {
        showStatus(op.texts.cancelledStatus);
    }
}

}  // namespace qm::shell
