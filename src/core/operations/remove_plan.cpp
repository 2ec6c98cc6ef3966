#include "core/operations/remove_plan.h"

#include <algorithm>
#include <map>
#include <set>

#include "base/path_lexical.h"
#include "core/files/fingerprint.h"
#include "core/files/paths.h"
#include "core/json/json.h"
#include "core/payload/catalogue.h"
#include "core/payload/mod_info.h"
#include "core/payload/overlay_merge.h"
#include "platform/platform.h"

namespace qm {

namespace {

// Whether the mod folder's .mpq folder holds any file besides modinfo.json
// and the files planned away (rels under the data root). A link counts as
// holding something; a folder that cannot be listed stops the plan, which
// must not leave modinfo.json behind on a passing error.
Result<bool> holdsOtherFiles(const std::string& modFolder, const std::string& dataRoot,
                             const std::set<std::string>& goingRels) {
    std::vector<std::string> folders{modFolder};
    while (!folders.empty()) {
        const std::string folder = folders.back();
        folders.pop_back();
        auto entries = os::listDir(folder);
        if (!entries.ok()) return entries.error();
        for (const os::DirEntry& e : entries.value()) {
            const std::string path = joinPath(folder, e.name, kNativeStyle);
            if (e.isReparse) return true;
            if (e.isDir) {
                folders.push_back(path);
                continue;
            }
            if (folder == modFolder && e.name == kModInfoFile) continue;
            auto rel = relativePath(dataRoot, path, kNativeStyle);
            if (!rel.ok() || leavesBase(rel.value(), kNativeStyle)) return true;
            std::string slashed = rel.value();
            std::replace(slashed.begin(), slashed.end(), '\\', '/');
            if (!goingRels.contains(slashed)) return true;
        }
    }
    return false;
}

// Whether the .mpq folder holds the modinfo.json a first install writes,
// byte for byte: a fingerprint that cannot be taken would pass for a
// different file and leave modinfo.json behind without a word.
Result<bool> holdsFirstInstallModInfo(RemovePlan& plan) {
    if (!isInModFolder(plan.DataRoot)) return false;
    const std::string modFolder = modFolderOf(plan.DataRoot);
    auto found = snapshot(modFolder, {std::string(kModInfoFile)});
    if (!found.ok()) return found.error();
    plan.ModFolderSnapshot = found.value();
    if (found.value().begin()->second == kAbsent) return false;
    auto written = modInfoBytes();
    if (!written.ok()) return written.error();
    // The snapshot's fingerprint tells whether the file holds those bytes,
    // without reading a file of any size whole.
    return found.value().begin()->second == hashBytes(written.value());
}

// The first install's modinfo.json goes when the .mpq folder keeps nothing
// else once the plan's removals are done.
Error planModInfo(RemovePlan& plan) {
    // Overlays written again stay; only what goes leaves room.
    if (!plan.Writes.empty() || !plan.Kept.empty()) return Error();
    const std::set<std::string> going(plan.Removals.begin(), plan.Removals.end());
    auto others = holdsOtherFiles(modFolderOf(plan.DataRoot), plan.DataRoot, going);
    if (!others.ok()) return others.error();
    if (!others.value()) plan.ModFolderRemovals.push_back(std::string(kModInfoFile));
    return Error();
}

}  // namespace

Result<RemovePlan> BuildRemovePlan(const std::optional<SourceSession>& source, std::string_view target) {
    // The payload's overlays and markers are what this mod's entries and
    // files are told by: read once, while their fingerprints are checked.
    std::map<std::string, std::string> payload;
    for (const std::string& rel : allOutputPaths()) payload[sourceRelData(rel)];
    if (Error e = VerifySourceSession(source, payload)) return e;
    auto dataRoot = os::fullPath(target);
    if (!dataRoot.ok()) return dataRoot.error();
    if (Error e = refuseInstallerAsTarget(source->Root, dataRoot.value())) return e;
    if (Error e = refuseOversizedOverlays(dataRoot.value())) return e;

    RemovePlan plan;
    plan.DataRoot = dataRoot.value();
    std::vector<std::string> payloadCopies;
    auto pre = snapshot(plan.DataRoot, allOutputPaths());
    if (!pre.ok()) return pre.error();
    plan.PreSnapshot = std::move(pre.value());

    for (size_t i = 0; i < kShrineCount; ++i) {
        const ShrineDef& row = shrines[i];
        const std::string rel(row.Overlay);
        if (plan.PreSnapshot.at(rel) == kAbsent) continue;
        auto path = confinedPath(plan.DataRoot, rel);
        if (!path.ok()) return path.error();
        auto doc = parseJSONFile(path.value(), kOverlayFileLimit);
        if (!doc.ok()) return errorf("%s: %w", rel, doc.error());
        if (!doc.value()) continue;
        const bool owned = holdsOwned(*doc.value(), row);
        JsonValue left = std::move(*doc.value());
        removeOwned(left, row);
        auto defaults = parseJSONBytes(payload.at(sourceRelData(rel)));
        if (!defaults.ok()) return errorf("%s: %w", sourceRelData(rel), defaults.error());
        JsonValue defaultLeft = defaults.value() ? std::move(*defaults.value()) : JsonValue(JsonObject{});
        removeOwned(defaultLeft, row);
        if (left == defaultLeft) {
            // An install writes every overlay, the unticked shrines' as the
            // payload's copy of the game's own file: such a copy goes with
            // the rest of the mod, never on its own.
            (owned ? plan.Removals : payloadCopies).push_back(rel);
            continue;
        }
        if (!owned) continue;
        auto bytes = jsonBytes(left);
        if (!bytes.ok()) return bytes.error();
        plan.Writes.push_back({.Rel = rel, .Data = std::move(bytes.value())});
    }
    for (std::string_view marker : markerNames) {
        for (const std::string& rel : {markerParticleRel(marker), markerTextureRel(marker)}) {
            const std::string& found = plan.PreSnapshot.at(rel);
            if (found == kAbsent) continue;
            const auto recorded = source->Fingerprints.find(sourceRelData(rel));
            const bool ours = recorded != source->Fingerprints.end() && recorded->second == found;
            (ours ? plan.Removals : plan.Kept).push_back(rel);
        }
    }
    auto modInfo = holdsFirstInstallModInfo(plan);
    if (!modInfo.ok()) return modInfo.error();
    if (!plan.Writes.empty() || !plan.Removals.empty() || modInfo.value()) {
        plan.Removals.insert(plan.Removals.end(), payloadCopies.begin(), payloadCopies.end());
    }
    if (modInfo.value()) {
        if (Error e = planModInfo(plan)) return e;
    }
    return plan;
}

}  // namespace qm
