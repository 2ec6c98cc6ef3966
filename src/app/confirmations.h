#pragma once
// What the player is asked before an operation writes: the target, the
// choices and what the operation does.

#include <string>
#include <string_view>

#include "app/backup_choice.h"
#include "core/operations/backup_store.h"
#include "core/operations/install_plan.h"
#include "core/operations/remove_plan.h"
#include "core/payload/installed_choices.h"

namespace qm::shell {

// "자막 ON n/10, 상승 수치 ON b/n": b counts bonus boxes of enabled shrines only.
std::string optionSummary(const ShrineOptions& options);

// The install's question for a data root and the choices it writes, before
// the notes on the target.
std::string installQuestion(std::string_view dataRoot, const ShrineOptions& options);

// After the install's question: each shrine whose caption or bonus the
// choices change from what is installed, or that nothing changes; nothing
// installed yet, or nothing of it readable, is said as such.
std::string installChanges(const ShrineOptions& options, const InstalledChoices& installed);

// The remove's question for its plan, before the notes on the target.
std::string removeQuestion(const RemovePlan& plan);

// The restore's question.
std::string restoreQuestion();

// After it: which backup (its time by the player's clock and kind), the
// target it goes back into, and how many files come back and go.
std::string restoreDetails(const BackupInfo& chosen, std::string_view dataRoot, const LocalClock& toLocal);

}  // namespace qm::shell
