#pragma once
// What the window says when the player asks to tidy old backups: the
// question with how many would go and the room they take, the line when
// there is nothing to tidy, and the result.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qm::shell {

inline constexpr std::string_view kTidyButtonText = "오래된 백업 정리";

// "약 6.0MB", "약 48KB", "약 1.25GB": the room, for the player's eyes.
std::string roomText(uint64_t bytes);

// The question before anything is deleted: the count, the room and what the rule keeps.
std::string tidyQuestion(size_t count, uint64_t bytes);

// Nothing the rule does not keep: said without a question.
std::string nothingToTidyLine();

// After the deletion: how many went and the room given back; kept are
// offered ones that an operation started since needs.
std::string tidyDoneLine(size_t deleted, uint64_t bytes, size_t kept);

}  // namespace qm::shell
