#pragma once
// The names and versions that the window, every backup manifest and every
// failure log show; one place so they never disagree.

#include <string_view>

#include "app_version.h"
#include "source_commit.h"

namespace qm {

inline constexpr std::string_view kAppName = "Quillmere Installer";
inline constexpr std::string_view kAppVersion = QM_VERSION_TEXT;
inline constexpr std::string_view kModName = "Talvrin - Quillmere";
// The mod and its installer are released together, in one zip, under one number.
inline constexpr std::string_view kModVersion = QM_VERSION_TEXT;
// The commit the build comes from: a failure report names the exact build.
inline constexpr std::string_view kSourceCommit = QM_SOURCE_COMMIT;
inline constexpr std::string_view kInstallerFamilyId = "talvrin.quillmere.data.installer.v1";

}  // namespace qm
