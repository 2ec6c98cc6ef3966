#pragma once
// Windows file times (100 ns ticks since 1601 UTC) as the seam gives them.

#include <cstdint>

namespace qm::os::sys {

// Nanoseconds since 1970 UTC; 0, "cannot tell", stays 0.
inline int64_t unixNsOfFileTime(int64_t ticks) {
    constexpr int64_t kTicksFrom1601To1970 = 116444736000000000;
    return ticks == 0 ? 0 : (ticks - kTicksFrom1601To1970) * 100;
}

}  // namespace qm::os::sys
