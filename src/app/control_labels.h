#pragma once
// Labels the window shows and a screen reader reads for the same control,
// written once so that what is seen and what is heard stay one text.

#include <string_view>

namespace qm::shell {

inline constexpr std::string_view kTargetFolderText = "대상 폴더";
inline constexpr std::string_view kBackupListText = "백업 목록";
inline constexpr std::string_view kInspectText = "검사";

}  // namespace qm::shell
