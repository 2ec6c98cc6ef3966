#pragma once
// Backups of target files: one folder per backup under <root>/backups with
// the copies, a manifest and markers that tell a finished backup from an
// interrupted one. Nothing here ever deletes or changes a finished backup.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "core/operations/backup_manifest.h"
#include "core/operations/steps.h"

namespace qm {

inline constexpr std::string_view kBackupsFolder = "backups";
inline constexpr std::string_view kBackupFilesFolder = "files";
// Copies of the mod-folder files (modinfo.json), apart from the data root's.
inline constexpr std::string_view kBackupModFolderFilesFolder = "mod_folder_files";
inline constexpr std::string_view kManifestFile = "manifest.json";
// The most of a manifest that is read: fifty-one entries of a path, a size
// and a fingerprint make some 10 KiB, so a larger one is none of ours and
// its backup is passed over as any invalid one.
inline constexpr uint64_t kManifestFileLimit = 1u << 20;
inline constexpr std::string_view kIncompleteMarker = "BACKUP_INCOMPLETE.txt";
inline constexpr std::string_view kCompleteMarker = "BACKUP_COMPLETE.txt";
inline constexpr std::string_view kKindBeforeInstall = "BeforeInstall";
inline constexpr std::string_view kKindBeforeRestore = "BeforeRestore";
inline constexpr std::string_view kKindBeforeRemove = "BeforeRemove";

struct BackupInfo {
    std::string Folder;  // <root>/backups/<name>
    std::string Label;   // "<name> | <kind> | <createdAt>", the restore list's line
    BackupManifest Manifest;
};

// The folder comes back with an error too once the backup folder holds
// copies (an abandoned backup that is never listed).
struct BackupResult {
    std::string Folder = {};
    BackupManifest Manifest = {};
    Error err = {};
};

// modFolderPaths name files of the .mpq folder holding the data root.
BackupResult CreateBackup(std::string_view backupRoot, std::string_view dataRoot, std::string_view kind,
                          const std::vector<std::string>& paths, const std::vector<std::string>& modFolderPaths = {});

// "C:\..." or "\\server\share...": absolute on Windows, whatever this
// system is; the host build also takes POSIX roots, so that its tests can run
// the same flows.
bool isAbsoluteDataRoot(std::string_view path);

// The folder lies at or below <backupRoot>/backups, compared element by
// element without regard to letter case.
bool isInsideBackups(std::string_view backupRoot, std::string_view folder);

// Refuses a backup unless it is finished, of this installer family and
// consistent; with checkCopies, every copy must still match its record.
Result<BackupManifest> readValidateManifest(std::string_view folder, bool checkCopies);

// What a long listing tells while it runs: the backups checked so far,
// newest first, and how many of the folders it has gone through. Told only
// once some copy had to be hashed, and at most once per interval.
// Backups checked at once, between two reports: under Wine a first check
// of a realistic backup takes some 80 ms.
inline constexpr size_t kListingBatch = 16;
// Once a batch needed no hash, the next are larger: nothing to report.
inline constexpr size_t kListingBatchUnhashed = 256;
struct ListingProgress {
    std::function<void(const std::vector<BackupInfo>& checked, size_t done, size_t total)> report;
    std::chrono::milliseconds interval{250};
};

// Every valid backup, newest first. A copy is hashed once; later listings
// ask it only its size, last write and identity, through the index of
// checked copies in the backups folder, and hash it again when any differs.
// The newest folders are checked first.
Result<std::vector<BackupInfo>> ListBackups(std::string_view backupRoot, const ListingProgress& progress = {});

// What putting the recorded state back takes, as steps: for the data root,
// and for the .mpq folder holding it.
struct ManifestSteps {
    std::vector<Step> DataRoot;
    std::vector<Step> ModFolder;
};
ManifestSteps manifestSteps(std::string_view folder, const BackupManifest& manifest);

// Puts the recorded state back: copies for files that existed, removal for
// those that did not. Stops at the first failure.
Error rollbackManifest(std::string_view folder, const BackupManifest& manifest, std::string_view dataRoot);

}  // namespace qm
