#pragma once
// What must hold for the player's files after any failed or interrupted
// install or restore: the documented leftovers told apart from real files,
// every earlier byte still had, and no unfinished backup offered.

#include <map>
#include <string>
#include <vector>

#include "base/error.h"

namespace qm::test {

using Files = std::map<std::string, std::string>;

// A temporary or fallback file an interrupted write leaves beside its target.
bool isLeftover(const std::string& rel);

// The files without the leftovers, which go to leftovers when given.
Files withoutLeftovers(const Files& files, std::vector<std::string>* leftovers = nullptr);

// Every file of before is in now with its bytes, or in a listed backup (its
// copy under the backup's copies folder, "files" for data-root files).
bool everyByteStillHad(const Files& before, const Files& now, const std::string& backupRoot,
                       const std::string& copies = "files");

// Every listed backup carries its complete marker.
bool onlyCompleteBackupsListed(const std::string& backupRoot);

// Removes every leftover below root, as a player would before trying again.
void removeLeftovers(const std::string& root);

// Restores the backup onto the data root and compares the watched folder
// (the data root when empty; leftovers aside) with before; an empty text when
// the backup brought exactly that state back.
std::string restoreBringsBack(const std::string& backupRoot, const std::string& root, const std::string& backupFolder,
                              const Files& before, const std::string& watched = "");

// The checks after one install or restore: a success leaves the state after,
// leftovers included, and no operation record once what it reported left
// behind is settled as the next start settles it; a failure leaves no record
// unless its undo failed too;
// a failure leaves the state before or after, or says failedToo (the rollback
// or the recovery failed too) and the backup it names brings the state before
// back; every earlier byte is still had; no incomplete backup is listed.
// The watched folder holds every file the operation may change (the data
// root unless given). An empty text when all holds.
std::string checkOutcome(const std::string& backupRoot, const std::string& root, const Files& before, const Files& after,
                         const Error& err, const std::string& namedBackup, const char* failedToo,
                         const std::vector<std::string>& leftBehind, const std::string& watched = "");

}  // namespace qm::test
