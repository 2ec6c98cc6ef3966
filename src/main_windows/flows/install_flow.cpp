#include "main_windows/flows/install_flow.h"

#include <chrono>

#include "app/confirmations.h"
#include "app/launcher_view.h"
#include "app/operation_descriptors.h"
#include "app/player_notes.h"
#include "app/target_model.h"
#include "base/path_lexical.h"
#include "base/text.h"
#include "core/game/target_resolution.h"
#include "core/operations/failure_log.h"
#include "core/operations/install_execution.h"
#include "core/payload/installed_choices.h"
#include "core/payload/mod_info.h"
#include "core/refusal.h"
#include "main_windows/flows/installed_view.h"
#include "main_windows/flows/list_workers.h"
#include "main_windows/flows/recovery_flow.h"
#include "main_windows/flows/target_operation.h"
#include "main_windows/flows/window_actions.h"
#include "main_windows/system/game_process.h"
#include "main_windows/window/controls.h"
#include "main_windows/window/install_options.h"
#include "main_windows/window/shell_constants.h"
#include "main_windows/window/status_line.h"
#include "main_windows/window/ui_state.h"
#include "platform/platform.h"

namespace qm::shell {

namespace {

// The folder holding the .mpq folder of a data root: the one a first install makes.
std::string newModFolder(std::string_view dataRoot) { return parentPath(modFolderOf(dataRoot), kNativeStyle); }

// The folder a first install lays its mod folder out in, when the game would
// not look there: the game reads mods only from its own mods folder.
std::string outsideModsFolder(std::string_view dataRoot) {
    const std::string chosen = parentPath(newModFolder(dataRoot), kNativeStyle);
    return lowerText(lastElement(chosen)) == "mods" ? std::string() : chosen;
}

// What only an install tells the window.
struct InstallOutcome : WriteOutcome {
    bool firstInstall = false;
    bool gameWontLoad = false;  // the player was warned and said yes
};

// Whether the game reads the target once this plan is written: a mod folder
// inside a game folder's mods (the game folder holding D2R.exe), with its
// modinfo.json there or laid out by this plan.
bool gameLoads(const InstallPlan& plan, bool modInfoMissing) {
    const LauncherView game = gameOfDataRoot(plan.DataRoot);
    if (!game.inGame) return false;
    auto exe = os::stat(joinPath(game.gameFolder, "D2R.exe", kNativeStyle));
    return exe.ok() && exe.value().isRegular && !modInfoMissing;
}

// What the player should know before saying yes about this target.
TargetNotes notesFor(const InstallPlan& plan, bool firstInstall) {
    TargetNotes notes;
    if (!firstInstall && isInModFolder(plan.DataRoot) && plan.ModFolderWrites.empty()) {
        auto st = os::stat(joinPath(modFolderOf(plan.DataRoot), kModInfoFile, kNativeStyle));
        notes.modInfoMissing = !st.ok() || st.value().isDir;
    }
    for (const WriteOp& w : plan.ModFolderWrites) {
        notes.modInfoWritten = joinPath(modFolderOf(plan.DataRoot), w.Rel, kNativeStyle);
    }
    notes.rebuildingTool = rebuildingToolOf(plan.DataRoot);
    notes.gameRunning = processRunningInSession(kGameProcessName);
    if (firstInstall) notes.firstInstallOutsideMods = outsideModsFolder(plan.DataRoot);
    notes.notInAGame = !gameLoads(plan, false) && notes.firstInstallOutsideMods.empty();
    return notes;
}

// On the worker, with the target locked: plan, ask, install.
void installOn(const std::string& dataRoot, InstallOutcome& out, const std::string& typedTarget, bool firstInstall,
               const SourceSession& source, const ShrineOptions& options) {
    const OperationDescriptor& op = operationOf(OperationKind::Install);
    out.firstInstall = firstInstall;
    // This mod's folder left without its modinfo.json is completed as a first install would.
    auto plan = BuildInstallPlan(source, dataRoot, options, firstInstall || completesFirstInstall(dataRoot));
    if (plan.error()) {
        if (refusalOf(plan.error()) == Refusal::SourceChanged) {
            std::lock_guard guard(uiMutex());
            uiState().sourceReady = false;
            uiState().sourceSession.reset();
        }
        out.err = plan.error();
        return;
    }

    const std::string question = installQuestion(dataRoot, plan.value().Options);
    const TargetNotes notes = notesFor(plan.value(), firstInstall);
    out.gameWontLoad = notes.gameWontLoad();
    // A target the game will not load is the one question whose Enter says no.
    // What changes from what is installed, read as the window reads it.
    // A folder about to be laid out or completed holds nothing of the mod yet.
    InstalledChoices installed;
    if (plan.value().ModFolderWrites.empty()) {
        installed = ReadInstalledChoices(dataRoot, std::chrono::seconds(3));
    } else {
        installed.Shrines.fill(InstalledMarker::None);
    }
    const std::string asked = question + confirmationNotes(notes) + installChanges(plan.value().Options, installed);
    if (!askPlayer(asked, std::string(op.texts.confirmCaption), out.gameWontLoad)) {
        out = {};  // cancelled: no error and no backup
        return;
    }

    InstallResult result = ExecuteInstall(app().installerFolder, plan.value());
    takeChangeOutcome(out, result,
                      {.Phase = op.record,
                       .SourceRoot = source.Root,
                       .SelectedTarget = typedTarget,
                       .FirstInstall = firstInstall,
                       .ResolvedDataRoot = dataRoot});
    out.holders =
        holdersAfter(result.err, plan.value().DataRoot, planRels(plan.value().Writes), planRels(plan.value().ModFolderWrites));
}

}  // namespace

void beginInstall() {
    const OperationDescriptor& op = operationOf(OperationKind::Install);
    if (refusedInTemporaryFolder(op.texts.name)) return;
    const std::string typedTarget = getText(kTargetField);
    const bool firstInstall = checked(kFirstInstallBox);
    const ShrineOptions options = selectedOptions();
    const std::shared_ptr<const SourceSession> source = inspectedSource(op.texts.name);
    if (!source) return;
    startWriting(OperationKind::Install, [=] {
        runOnTarget<InstallOutcome>({.typed = typedTarget, .firstInstall = firstInstall, .namedFolderMustExist = true},
                                    OperationKind::Install, [&](const std::string& dataRoot, InstallOutcome& out) {
                                        installOn(dataRoot, out, typedTarget, firstInstall, *source, options);
                                    });
    });
}

void onInstallDone() {
    const OperationDescriptor& op = operationOf(OperationKind::Install);
    const InstallOutcome r = takeOutcome<InstallOutcome>();
    if (stoppedBeforeWriting(r, op)) return;
    if (r.err) {
        reportFailedChange(r, op);
    } else if (!r.backup.empty()) {
        boxesFollowTheTarget();
        std::string text = "설치 완료\n백업: " + r.backup + leftBehindNote(r.leftBehind);
        if (r.gameWontLoad) text += "\n\n" + std::string(gameWillNotLoadText());
        if (r.firstInstall) {
            // The next Install or Restore goes to the mod folder just made, as it stands.
            setText(kTargetField, newModFolder(r.dataRoot));
            setChecked(kFirstInstallBox, false);
            setStatusNote(StatusNote::StartHint, std::string(startHintLine()));
        }
        showResult(text);
        readNamedTarget();
        msgbox(r.firstInstall ? text + firstInstallStartHint() : text, op.texts.doneCaption, MB_ICONINFORMATION);
        refreshBackups();
    } else {
        showStatus(op.texts.cancelledStatus);
    }
}

}  // namespace qm::shell
