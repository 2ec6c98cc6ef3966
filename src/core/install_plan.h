#pragma once
// The complete install as data: the bytes of every file to write, in write
// order, and a fingerprint snapshot of the targets as they were when planned.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "core/catalogue.h"
#include "core/json.h"
#include "core/source_inspection.h"

namespace qm {

struct ShrineOptions {
    std::array<bool, kShrineCount> Enabled{};
    std::array<bool, kShrineCount> ShowBonus{};
};

struct WriteOp {
    std::string Rel;   // data-root relative, "/" separators
    std::string Data;  // the complete new content
};

// Relative path -> fingerprint, or kAbsent for a missing file.
using Snapshot = std::map<std::string, std::string>;
inline constexpr std::string_view kAbsent = "<absent>";

struct InstallPlan {
    std::string DataRoot;
    std::vector<WriteOp> Writes;
    Snapshot PreSnapshot;
    ShrineOptions Options;
    // Files of the .mpq folder holding the data root, relative to it: the
    // modinfo.json a first install lays out, never over an existing file.
    std::vector<WriteOp> ModFolderWrites;
    Snapshot ModFolderSnapshot;
};

// With withModInfo, the plan also writes the game's modinfo.json beside the
// data root when there is none yet.
Result<InstallPlan> BuildInstallPlan(const std::optional<SourceSession>& source, std::string_view target,
                                     const ShrineOptions& options, bool withModInfo = false);

// The relative paths of a plan's writes, in plan order.
std::vector<std::string> planRels(const std::vector<WriteOp>& writes);

// The target's overlay when the target has it as a regular file, else the payload default.
Result<JsonValue> targetOrSourceJSON(std::string_view dataRoot, std::string_view installerFolder, std::string_view rel);

Result<Snapshot> snapshot(std::string_view root, const std::vector<std::string>& rels);
bool compareSnapshot(const Snapshot& a, const Snapshot& b);
Error VerifyTargetSnapshot(const InstallPlan& plan);
// Whether the target still holds what the plan's snapshots recorded.
Result<bool> targetMatchesSnapshot(const InstallPlan& plan);

}  // namespace qm
