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
#include "core/payload/catalogue.h"
#include "core/files/snapshot.h"
#include "core/json/json.h"
#include "core/payload/source_inspection.h"

namespace qm {

struct WriteOp {
    std::string Rel;   // data-root relative, "/" separators
    std::string Data;  // the complete new content
    // Of Data when already known (a payload file's, checked as it was read);
    // empty otherwise.
    std::string Fingerprint = {};
};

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

// Refuses a data root that is the installer folder or its payload: writing
// or removing there would change the payload itself.
Error refuseInstallerAsTarget(std::string_view installerFolder, std::string_view dataRoot);

// Refuses the plan when an overlay of the target is larger than
// kOverlayFileLimit, by its size alone: the snapshot taken first would read
// it whole for its fingerprint, for minutes on a sparse file of any size.
Error refuseOversizedOverlays(std::string_view dataRoot);

// The target's overlay when the target has it as a regular file, else the payload default.
Result<JsonValue> targetOrSourceJSON(std::string_view dataRoot, std::string_view installerFolder, std::string_view rel);

Error VerifyTargetSnapshot(const InstallPlan& plan);
// Whether the target still holds what the plan's snapshots recorded.
Result<bool> targetMatchesSnapshot(const InstallPlan& plan);

}  // namespace qm
