#include "core/operations/remove_plan.h"

#include <algorithm>
#include <map>
#include <set>

#include "base/path_lexical.h"
#include "core/files/held_path.h"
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
        if (!entries.ok()) return {true, entries.err};
        for (const os::DirEntry& e : entries.value) {
            const std::string path = joinPath(folder, e.name, kNativeStyle);
            if (e.isReparse) return {true, Error()};
            if (e.isDir) {
                folders.push_back(path);
                continue;
            }
            if (folder == modFolder && e.name == kModInfoFile) continue;
            auto rel = relativePath(dataRoot, path, kNativeStyle);
            if (!rel.ok() || leavesBase(rel.value, kNativeStyle)) return {true, Error()};
            std::string slashed = rel.value;
            std::replace(slashed.begin(), slashed.end(), '\\', '/');
            if (!goingRels.contains(slashed)) return {true, Error()};
        }
    }
    return {false, Error()};
}

// The first install's modinfo.json, when the .mpq folder keeps nothing else
// once the plan's removals are done and the file holds exactly what a first
// install writes.
Error planModInfo(RemovePlan& plan) {
    if (!isInModFolder(plan.DataRoot)) return Error();
    const std::string modFolder = modFolderOf(plan.DataRoot);
    auto found = snapshot(modFolder, {std::string(kModInfoFile)});
    if (!found.ok()) return found.err;
    plan.ModFolderSnapshot = found.value;
    if (found.value.begin()->second == kAbsent) return Error();
    auto written = modInfoBytes();
    if (!written.ok()) return written.err;
    // Compared byte for byte: a fingerprint that cannot be taken would pass
    // for a different file and leave modinfo.json behind without a word.
    auto held = readHeld(modFolder, joinPath(modFolder, kModInfoFile, kNativeStyle));
    if (!held.ok()) return held.err;
    if (held.value != written.value) return Error();
    // Overlays written again stay; only what goes leaves room.
    if (!plan.Writes.empty() || !plan.Kept.empty()) return Error();
    const std::set<std::string> going(plan.Removals.begin(), plan.Removals.end());
    auto others = holdsOtherFiles(modFolder, plan.DataRoot, going);
    if (!others.ok()) return others.err;
    if (!others.value) plan.ModFolderRemovals.push_back(std::string(kModInfoFile));
    return Error();
}

}  // namespace

Result<RemovePlan> BuildRemovePlan(const std::optional<SourceSession>& source, std::string_view target) {
    // The payload's overlays and markers are what this mod's entries and
    // files are told by: read once, while their fingerprints are checked.
    std::map<std::string, std::string> payload;
    for (const std::string& rel : allOutputPaths()) payload[sourceRelData(rel)];
    if (Error e = VerifySourceSession(source, payload)) return {{}, e};
    auto dataRoot = os::fullPath(target);
    if (!dataRoot.ok()) return {{}, dataRoot.err};

    RemovePlan plan;
    plan.DataRoot = dataRoot.value;
    auto pre = snapshot(plan.DataRoot, allOutputPaths());
    if (!pre.ok()) return {{}, pre.err};
    plan.PreSnapshot = std::move(pre.value);

    for (size_t i = 0; i < kShrineCount; ++i) {
        const ShrineDef& row = shrines[i];
        const std::string rel(row.Overlay);
        if (plan.PreSnapshot.at(rel) == kAbsent) continue;
        auto path = confinedPath(plan.DataRoot, rel);
        if (!path.ok()) return {{}, path.err};
        auto doc = parseJSONFile(path.value);
        if (!doc.ok()) return {{}, errorf("%s: %w", rel, doc.err)};
        if (!doc.value || !holdsOwned(*doc.value, row)) continue;
        JsonValue left = std::move(*doc.value);
        removeOwned(left, row);
        auto defaults = parseJSONBytes(payload.at(sourceRelData(rel)));
        if (!defaults.ok()) return {{}, errorf("%s: %w", sourceRelData(rel), defaults.err)};
        JsonValue defaultLeft = defaults.value ? std::move(*defaults.value) : JsonValue(JsonObject{});
        removeOwned(defaultLeft, row);
        if (left == defaultLeft) {
            plan.Removals.push_back(rel);
            continue;
        }
        auto bytes = jsonBytes(left);
        if (!bytes.ok()) return {{}, bytes.err};
        plan.Writes.push_back({rel, std::move(bytes.value)});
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
    if (Error e = planModInfo(plan)) return {{}, e};
    return {std::move(plan), Error()};
}

}  // namespace qm
