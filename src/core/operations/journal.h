#pragma once
// The record of an install or restore in progress, beside the installer: it
// names the backup that holds the state before, so that an operation cut off
// by a crash or a power loss can be undone at the next start.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace qm {

inline constexpr std::string_view kJournalFile = "OPERATION_IN_PROGRESS.json";
// A copy of the record, written when an operation finished but its record or
// a fallback file could not be removed: the next start clears what is left
// and never offers to undo a finished operation.
inline constexpr std::string_view kFinishedFile = "OPERATION_FINISHED.json";
// The most of a record that is read: it names two folders and the fifty-one
// files of an operation, about 3 KiB and far below this even with the
// longest Windows paths, so a larger file is none of ours and is reported
// like a damaged one.
inline constexpr uint64_t kJournalFileLimit = 1u << 20;
inline constexpr int64_t kJournalVersion = 1;
inline constexpr std::string_view kOperationInstall = "install";
inline constexpr std::string_view kOperationRestore = "restore";
inline constexpr std::string_view kOperationRemove = "remove";

struct Journal {
    std::string Operation;     // kOperationInstall, kOperationRestore or kOperationRemove
    std::string StartedAt;     // local time, RFC 3339
    std::string DataRoot;      // absolute
    std::string BackupFolder;  // the complete backup of the state before, under <installer>/backups
    std::vector<std::string> Paths;           // data-root relative, clean
    std::vector<std::string> ModFolderPaths;  // relative to the .mpq folder: only modinfo.json
};

// A record of the operation starting now.
Journal startJournal(std::string_view operation, std::string_view dataRoot, std::string_view backupFolder,
                     std::vector<std::string> paths, std::vector<std::string> modFolderPaths);

// Written, flushed, before the operation's first write to the data root.
// name: kJournalFile, or kFinishedFile for the mark of a finished operation.
Error writeJournal(std::string_view installerFolder, const Journal& journal, std::string_view name = kJournalFile);
// Once the operation has ended, whatever its outcome. Absence is success.
Error removeJournal(std::string_view installerFolder, std::string_view name = kJournalFile);

struct JournalRead {
    bool present = false;  // a record is there, readable or not
    Journal journal;
    Error err;             // damaged or foreign: reported, never followed
};
// Reads the record strictly: every key, its type, the version, the
// installer family, and paths that stay inside the data root and the backups.
JournalRead readJournal(std::string_view installerFolder, std::string_view name = kJournalFile);

// The same operation: what a finished mark and a record must share.
bool sameOperation(const Journal& a, const Journal& b);

}  // namespace qm
