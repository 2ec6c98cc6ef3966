#pragma once
// The player's per-shrine choices, as the boxes hold them.

#include "core/operations/install_plan.h"

namespace qm::shell {

// Read from the twenty check boxes.
ShrineOptions selectedOptions();

}  // namespace qm::shell
