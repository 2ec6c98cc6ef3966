#pragma once
// POSIX only: the one mapping from an errno to the classes callers test.

#include <cstdint>

#include "base/error.h"

namespace qm::os {

// A missing file or folder on the way is NotFound.
ErrorKind kindOfSystemError(int64_t code);

}  // namespace qm::os
