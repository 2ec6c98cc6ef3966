#pragma once
// Runs independent steps on a few threads while keeping the outcome of a
// sequential loop: the first failure in index order is the one reported, and
// no new step starts once any step has failed.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "base/error.h"

namespace qm {

// How many files are hashed at once: enough for the reads to overlap, few
// enough for a small machine.
inline constexpr unsigned kFileThreads = 4;
// How many files are copied or written at once: each ends with a flush that
// waits on the disk rather than on the processor, so more of them run at
// once than hashes do.
inline constexpr unsigned kFlushThreads = 8;

Error runInOrderOfIndex(size_t count, unsigned maxThreads, const std::function<Error(size_t)>& step);

// kFlushThreads, for the copies or writes of rels, or one when two of the
// relative paths name one file on Windows: the work on one file must not
// race itself.
unsigned threadsForPaths(const std::vector<std::string>& rels);

}  // namespace qm
