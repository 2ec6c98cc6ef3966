#pragma once
// The lines of the backup list: each backup's label, then a short form of
// the target it was taken from, long enough to tell the listed targets apart
// ("Diablo II Resurrected\mods\Talvrin" beside
// "…\common\Diablo II Resurrected\mods\Talvrin"), and the width the
// dropped list needs to show each of them whole.

#include <string>
#include <string_view>
#include <vector>

#include "core/operations/backup_store.h"

namespace qm::shell {

// The mod folder a data root belongs to ("…\mods\Talvrin" for
// "…\mods\Talvrin\Talvrin.mpq\data", the .mpq folder otherwise), shortened
// to its last elements; as many as the whole list needs to keep different
// targets different, at least three.
std::vector<std::string> shortTargets(const std::vector<std::string>& dataRoots);

// "<label> | <short target>", or the label alone when the backup recorded no target.
std::vector<std::string> backupLines(const std::vector<BackupInfo>& backups);

// One backup's target on its own, without "…\": the game folder, mods and
// the mod folder ("Diablo II Resurrected\mods\Talvrin"), the whole folder
// when it has no more elements.
std::string shortTargetOf(std::string_view dataRoot);

// What the dropped list needs, in the control's pixels: the widest line with
// the list's margins and room for its scroll bar, capped at the monitor's
// work area, and never narrower than the combo box (the system draws it at
// least that wide anyway).
int droppedListWidth(int widestLine, int margins, int scrollBar, int comboWidth, int workAreaWidth);

}  // namespace qm::shell
