#pragma once
// Remove from the window: the worker resolves the target, takes its lock,
// plans what of this mod the target holds, asks the player, removes it, and
// reports back.

namespace qm::shell {

void beginRemove();
void onRemoveDone();  // kRemoveDone: show the result

}  // namespace qm::shell
