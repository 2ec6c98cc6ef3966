#pragma once
// The player's per-shrine choices, the lock name of a target, and their texts.

#include <string>
#include <string_view>

#include "core/operations/install_plan.h"

namespace qm::shell {

// Read from the twenty check boxes.
ShrineOptions selectedOptions();

// "자막 ON n/10, 상승 수치 ON b/n": b counts bonus boxes of enabled shrines only.
std::string optionSummary(const ShrineOptions& options);

// "Local\D2R_Data_Target_" and 32 hex characters of the SHA-256 of the
// cleaned, absolute, lower-cased data root: one name per folder however written.
std::wstring targetMutexName(std::string_view dataRoot);

}  // namespace qm::shell
