#pragma once
// What a kill in the middle of an install leaves, made on purpose: the
// install's backup and record, ten files written, one half-written temporary
// file, and one target moved aside as the fallback file.

#include <string>

#include "core/operations/install_plan.h"
#include "core/operations/journal.h"

namespace qm::test {

// Returns the record as the next start reads it.
Journal leaveInterruptedInstall(const std::string& installer, const std::string& root, const InstallPlan& next);

}  // namespace qm::test
