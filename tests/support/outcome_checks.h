#pragma once
// What must hold for the player's files after any failed or interrupted
// install or restore: the documented leftovers told apart from real files,
// every earlier byte still had, and no unfinished backup offered.

#include <map>
#include <string>
#include <vector>

#include "base/error.h"
#include "core/operations/guarded_operation.h"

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
// The same, with every path already as a backup keeps its copy ("files/...",
// "mod_folder_files/...").
bool everyByteStillHadAsCopies(const Files& before, const Files& now, const std::string& backupRoot);

// Every listed backup carries its complete marker.
bool onlyCompleteBackupsListed(const std::string& backupRoot);

// Restores the backup onto the data root and compares the watched folder
// (the data root when empty; leftovers aside) with before; an empty text when
// the backup brought exactly that state back.
std::string restoreBringsBack(const std::string& backupRoot, const std::string& root, const std::string& backupFolder,
                              const Files& before, const std::string& watched = "");

// What one install, restore or remove was to do, and where to look.
struct OutcomeCase {
    const std::string& backupRoot;
    const std::string& root;  // the data root
    const Files& before;
    const Files& after;
    const char* failedToo;  // in the text of a failure whose rollback or recovery failed too
    std::string watched = {};  // the folder holding every file it may change; the data root when empty
};

// The checks after one operation: a success leaves the state after,
// leftovers included, and no operation record once what it reported left
// behind is settled as the next start settles it; a failure leaves no record
// unless its undo failed too; a failure leaves the state before or after, or
// says failedToo and the backup it names brings the state before back;
// every earlier byte is still had; no incomplete backup is listed. An empty
// text when all holds.
std::string checkOutcome(const OutcomeCase& expected, const OperationOutcome& reported);

}  // namespace qm::test
