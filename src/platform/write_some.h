#pragma once
// The one call each system's seam gives for writeAll, which is written once
// for both: as many of the bytes as one system write takes (at least one),
// or the system's error.

#include <cstddef>

#include "base/error.h"
#include "platform/platform.h"

namespace qm::os {

Result<size_t> writeSome(File& file, const char* data, size_t size);

}  // namespace qm::os
