#pragma once
// The one bound on a launcher's settings file, shared by the launchers'
// readers and by whatever reads such a file whole.

#include <cstddef>

namespace qm {

// Larger settings files are not read: a launcher's are a few hundred KiB.
inline constexpr size_t kLauncherSettingsLimit = 16u << 20;

}  // namespace qm
