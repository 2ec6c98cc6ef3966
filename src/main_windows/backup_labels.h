#pragma once
// The lines of the backup list: each backup's label, then a short form of
// the target it was taken from, long enough to tell the listed targets apart
// ("Diablo II Resurrected\mods\Talvrin" beside
// "…\common\Diablo II Resurrected\mods\Talvrin").

#include <string>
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

}  // namespace qm::shell
