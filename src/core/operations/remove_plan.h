#pragma once
// What taking this mod out of a target means, planned from the target and
// the inspected payload: this mod's own entries taken out of each overlay,
// its marker files removed where they still hold the payload's bytes, and a
// first install's modinfo.json removed when nothing else is left beside it.
// Nothing else in the target is planned.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "core/files/snapshot.h"
#include "core/operations/install_plan.h"
#include "core/payload/source_inspection.h"

namespace qm {

struct RemovePlan {
    std::string DataRoot;
    // Overlays written again without this mod's entries, every other member
    // and element as read.
    std::vector<WriteOp> Writes;
    // Overlays that held only this mod's copy of the game's own file (with
    // or without its entries, as an install writes them for every shrine),
    // and marker files that hold exactly the payload's bytes.
    std::vector<std::string> Removals;
    // Marker files someone else changed: they stay, and are named.
    std::vector<std::string> Kept;
    // Under the mod's .mpq folder: the modinfo.json a first install wrote.
    std::vector<std::string> ModFolderRemovals;
    Snapshot PreSnapshot;
    Snapshot ModFolderSnapshot;

    // Whether the target holds anything of this mod at all: its entries, a
    // marker file with the payload's bytes or a first install's modinfo.json.
    // Marker files someone changed are not the mod any more.
    bool holdsThisMod() const { return !Writes.empty() || !Removals.empty() || !ModFolderRemovals.empty(); }
};

Result<RemovePlan> BuildRemovePlan(const std::optional<SourceSession>& source, std::string_view target);

}  // namespace qm
