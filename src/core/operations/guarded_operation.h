#pragma once
// The one way any change reaches a data root: the target checked against
// what was planned, room on both volumes, a backup of every path the change
// touches, the operation record, the steps in order, and then either the
// record closed or everything put back from that backup.

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "core/files/snapshot.h"
#include "core/operations/disk_room.h"
#include "core/operations/steps.h"

namespace qm {

// The operation's own texts: what it reports in its own words.
struct OperationTexts {
    const char* changedBefore;        // the target no longer matches the plan
    const char* changedDuringBackup;  // the target changed while it was backed up
    RoomTexts room;
    const char* rolledBack;      // "%w": the step's error
    const char* rollbackFailed;  // "%v" twice: the step's error, the rollback's error
};

// How the operation keeps the record beside the installer: its own, or the
// one already there when it undoes an interrupted operation (left for the
// caller to close).
enum class RecordUse { Own, KeepExisting };

struct GuardedChange {
    std::string_view Operation;   // the record's operation name
    std::string_view BackupKind;  // the backup's kind
    std::string DataRoot;         // absolute
    std::vector<Step> Steps;      // under the data root
    // Under the .mpq folder holding the data root (the game's modinfo.json),
    // applied after every data-root step: a mod folder without it is one the
    // game ignores.
    std::vector<Step> ModFolderSteps;
    // What the paths held when the steps were planned; empty checks nothing.
    Snapshot Planned;
    Snapshot ModFolderPlanned;
    RecordUse Record = RecordUse::Own;
};

// The backup folder comes back with an error too, whenever a backup was made.
struct OperationOutcome {
    std::string BackupFolder = {};
    Error err = {};
    // After a success: the installer's own files that could not be removed
    // (a fallback file, the record); the next start clears them.
    std::vector<std::string> LeftBehind = {};
};

OperationOutcome RunGuardedChange(std::string_view backupRoot, const GuardedChange& change, const OperationTexts& texts);

// The room a change needs: the backup volume holds the files its steps
// touch, the target volume those and the bytes the steps bring in.
Error checkRoomFor(std::string_view backupRoot, const GuardedChange& change, const RoomTexts& texts);

// Whether the data root and its .mpq folder still hold what was planned.
Result<bool> stillAsPlanned(std::string_view dataRoot, const Snapshot& planned, const Snapshot& modFolderPlanned);

}  // namespace qm
