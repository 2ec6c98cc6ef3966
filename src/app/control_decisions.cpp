#include "app/control_decisions.h"

#include "app/launcher_view.h"

namespace qm::shell {

ControlDecisions decideControls(const SessionState& s) {
    ControlDecisions d;
    const bool idle = !s.busy;
    d.idleControls = idle;
    d.refresh = idle && !s.listing;
    d.restore = idle && s.backupChosen;
    d.tidyBackups = idle;
    const TargetModel& m = s.target;
    d.install = idle && s.sourceReady && installFindsItsFolder(m);
    // With the first-install box ticked nothing is removed: a folder about to
    // be laid out holds no mod, and the remove itself refuses the box.
    d.remove = idle && s.sourceReady && !m.firstInstall;

    // Play and the launch option belong to a mod that is there and that the
    // game loads: a folder about to be laid out, one the mod was taken out
    // of, or one without its modinfo.json has none for -mod to name.
    const bool modThere = m.read && !m.firstInstall && m.holdsMod;
    const LauncherView& view = m.launcher;
    const bool playable = modThere && view.inGame && m.gameLoads;
    const bool optionWanted = playable && view.settingsRead && view.option.State != ModOptionState::Present;
    // A press that would only be refused is no press: off, and the line says why.
    const std::string off =
        playable ? launcherButtonsOffLine(view, s.aboveThePlayer, s.underWine, s.inTemporaryFolder, optionWanted) : std::string();
    const LauncherBlock block = launcherBlock(view, s.aboveThePlayer, s.underWine);
    d.play = idle && playable && block == LauncherBlock::None;
    d.launchOption = idle && optionWanted && off.empty();
    // Without its settings nothing is known of the launcher's arguments; and
    // settings of a launcher not known to start the game say nothing of it.
    const bool optionKnown = view.settingsFound && block != LauncherBlock::OutsideThisPrefix;
    d.launchLine = modThere && optionKnown ? launchOptionLine(view, off.empty()) : std::string();
    if (!off.empty()) d.launchLine += (d.launchLine.empty() ? "" : "\n") + off;
    d.targetLine = idle ? targetStatusLine(m, s.sourceReady) : std::string();
    return d;
}

}  // namespace qm::shell
