#pragma once
// What the player is asked before an operation writes: the target, the
// choices and what the operation does.

#include <string>
#include <string_view>

#include "core/operations/install_plan.h"
#include "core/operations/remove_plan.h"

namespace qm::shell {

// "자막 ON n/10, 상승 수치 ON b/n": b counts bonus boxes of enabled shrines only.
std::string optionSummary(const ShrineOptions& options);

// The install's question for a data root and the choices it writes, before
// the notes on the target.
std::string installQuestion(std::string_view dataRoot, const ShrineOptions& options);

// The remove's question for its plan, before the notes on the target.
std::string removeQuestion(const RemovePlan& plan);

// The restore's question.
std::string restoreQuestion();

}  // namespace qm::shell
