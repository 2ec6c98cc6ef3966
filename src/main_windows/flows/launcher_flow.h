#pragma once
// Playing with the mod from the window: the game started with -mod <name>
// (directly for Battle.net's game, through Steam for Steam's), and the
// launcher's settings given -mod <name> on request, while that launcher is
// closed, with a copy of the file kept first.

#include <string>

#include "app/launcher_view.h"

namespace qm::shell {

void beginPlay();          // the play button
void beginLaunchOption();  // the launch-option button: -mod <name> put in
// Whether the window can take -mod <name> out of the launcher's settings
// itself: they were read and hold it, and the installer may write beside it.
bool canOfferTakingModOut(const LauncherView& view);
// After a remove that took the mod folder away: -mod <name> offered to go
// too. True when the change was started: the backup list is then read again
// once it ends, so that no worker's end frees the window while it writes.
// Why -mod names nothing any more: the mod folder went, or the folder stays
// and holds none of this mod (a restore of the state before it).
enum class ModGone { FolderRemoved, NothingInstalled };
bool offerTakingModOut(const LauncherView& view, ModGone why = ModGone::FolderRemoved);
void onLaunchOptionDone();  // kLaunchOptionDone: show the result

}  // namespace qm::shell
