#pragma once
// The manifest of a backup folder: what every backed-up path held, written
// by the canonical writer and read back by the strict reader.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace qm {

struct BackupEntry {
    std::string Path;    // data-root relative, clean form, "/" separators
    bool Existed = false;
    int64_t Size = 0;    // of the target when examined; 0 when absent
    std::string SHA256;  // fingerprint of the copy; empty when absent
};

struct BackupManifest {
    int64_t Version = 0;
    std::string InstallerFamilyID;
    std::string App;
    std::string AppVersion;
    std::string ModName;
    std::string ModVersion;
    std::string Kind;
    std::string CreatedAt;
    std::string DataRoot;
    std::string TargetMode;
    bool NeverDeleteAutomatically = false;
    std::vector<BackupEntry> Entries;
    // Files of the .mpq folder that holds the data root (only modinfo.json),
    // relative to that folder. Written under a key of its own, and only when
    // there are some, so that readers which know only "entries" still read
    // the manifest and older manifests read as having none.
    std::vector<BackupEntry> ModFolderEntries;
};

inline constexpr std::string_view kModFolderEntriesKey = "modFolderEntries";

// The paths of entries, in their order.
std::vector<std::string> entryPaths(const std::vector<BackupEntry>& entries);

// Canonical bytes, fields in declared order; no entries are written as null,
// no mod-folder entries not at all.
Result<std::string> manifestBytes(const BackupManifest& m);

// Keys match their field in any letter case, unknown keys are ignored, null
// or an absent key leaves a field empty, a value of the wrong type is an error.
Result<BackupManifest> decodeManifest(std::string_view bytes);

}  // namespace qm
