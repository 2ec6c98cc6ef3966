#pragma once
// Carrying out a confirmed plan: the target re-checked, room on both volumes,
// a backup of every planned path, the writes, and a rollback from that
// backup when a write fails.

#include <string_view>

#include "base/error.h"
#include "core/operations/guarded_operation.h"
#include "core/operations/install_plan.h"

namespace qm {

using InstallResult = OperationOutcome;

InstallResult ExecuteInstall(std::string_view backupRoot, const InstallPlan& plan);

Error checkDiskSpace(std::string_view backupRoot, const InstallPlan& plan);

}  // namespace qm
