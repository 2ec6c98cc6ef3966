#pragma once
// The life of the operation record beside the installer: written before the
// first change to a data root, closed after the last, and settled or read
// back at the next start when an operation did not get to close it.

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "core/operations/journal.h"

namespace qm {

// Writes the record of an operation about to change its data root. When it
// fails, a record that reached the disk all the same is taken back: nothing
// was changed, so nothing must be offered for undo.
Error openOperationRecord(std::string_view installerFolder, const Journal& journal);

// After an operation that succeeded: removes its fallback files and its
// record. What could not be removed is returned, and the operation is then
// marked finished (kFinishedFile) beside the record it keeps.
std::vector<std::string> closeFinishedOperation(std::string_view installerFolder, const Journal& journal);

// After an operation that failed and was rolled back: what its steps left
// beside their files (a temporary file, a fallback file whose bytes a backup
// holds) would stop the next write of them, so it goes with the record. What
// cannot go now is returned, and the record is marked finished for the next
// start, or the next operation, to clear. A fallback file whose bytes are
// nowhere else stays, untouched.
std::vector<std::string> closeRolledBackOperation(std::string_view installerFolder, const Journal& journal);

// At start and before an operation: a record marked finished is cleared,
// with its leftovers; a stale mark is removed. An error leaves both.
Error settleFinishedOperation(std::string_view installerFolder);

// The record of an interrupted operation, once a finished one's is settled.
// A finished operation's record is never returned: when what it left cannot
// be cleared, present is false and err says why.
JournalRead readInterrupted(std::string_view installerFolder);

// The same answer without settling anything: for a view that only reads
// (the window's model of its target), while the next operation settles. A
// record beside its own finished mark is no interrupted one.
JournalRead peekInterrupted(std::string_view installerFolder);

}  // namespace qm
