#pragma once
// A planned remove carried out as one guarded change, then the folders it
// left empty taken away.

#include <string_view>

#include "core/operations/guarded_operation.h"
#include "core/operations/remove_plan.h"

namespace qm {

struct RemoveResult : OperationOutcome {
    // The mod folder (mods\<name>) itself was left empty and removed: the
    // game's launch option naming it has nothing left to load.
    bool ModFolderRemoved = false;
};

RemoveResult ExecuteRemove(std::string_view backupRoot, const RemovePlan& plan);

}  // namespace qm
