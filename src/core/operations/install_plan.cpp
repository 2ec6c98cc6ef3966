#include "core/operations/install_plan.h"

#include "core/operations/guarded_operation.h"

#include <set>

#include "base/path_lexical.h"
#include "base/text.h"
#include "core/files/fingerprint.h"
#include "core/payload/mod_info.h"
#include "core/files/ordered_work.h"
#include "core/payload/overlay_merge.h"
#include "core/files/paths.h"
#include "platform/platform.h"

namespace qm {

std::vector<std::string> planRels(const std::vector<WriteOp>& writes) {
    std::vector<std::string> rels;
    rels.reserve(writes.size());
    for (const WriteOp& w : writes) rels.push_back(w.Rel);
    return rels;
}

Result<bool> targetMatchesSnapshot(const InstallPlan& plan) {
    return stillAsPlanned(plan.DataRoot, plan.PreSnapshot, plan.ModFolderSnapshot);
}

// A look that fails returns its own error; only a completed look that finds a difference reports a
// changed target.
Error VerifyTargetSnapshot(const InstallPlan& plan) {
    auto same = targetMatchesSnapshot(plan);
    if (!same.ok()) return same.error();
    if (!same.value()) return Error::make("target changed after preflight; installation stopped");
    return Error();
}

namespace {

Result<JsonValue> readOverlay(const std::string& path) {
    auto doc = parseJSONFile(path, kOverlayFileLimit);
    if (!doc.ok()) return doc.error();
    // A file that holds only null has no object for the merge to change.
    if (!doc.value()) return Error::make("overlay is null, not a JSON object");
    return std::move(*doc.value());
}

bool endsWithJson(std::string_view rel) {
    const std::string lower = lowerText(rel);
    // The length test must come first: for the four characters of "a.js", size() - 5 would wrap
    // around and compare would throw.
    return lower.size() >= 5 && lower.compare(lower.size() - 5, 5, ".json") == 0;
}

// The generated JSON is read back on a few threads; what is reported is the
// first failure in write order, as one pass over the writes would find it.
Error validateWrites(const std::vector<WriteOp>& writes) {
    std::set<std::string, std::less<>> seen;
    std::vector<Error> named(writes.size());
    for (size_t i = 0; i < writes.size(); ++i) {
        const WriteOp& w = writes[i];
        if (w.Data.empty()) {
            named[i] = errorf("zero-byte output: %s", w.Rel);
        } else if (!seen.insert(w.Rel).second) {
            named[i] = errorf("duplicate output: %s", w.Rel);
        }
    }
    return runInOrderOfIndex(writes.size(), kFileThreads, [&](size_t i) {
        const WriteOp& w = writes[i];
        if (named[i] || !endsWithJson(w.Rel)) return named[i];
        auto doc = parseJSONBytes(w.Data);
        return doc.ok() ? Error() : errorf("generated JSON invalid %s: %w", w.Rel, doc.error());
    });
}

}  // namespace

Error refuseInstallerAsTarget(std::string_view installerFolder, std::string_view dataRoot) {
    // With the installer in C:\qm, both C:\qm and C:\qm\data are refused as targets.
    if (samePath(installerFolder, dataRoot) || samePath(joinPath(installerFolder, "data", kNativeStyle), dataRoot)) {
        return Error::make("source and target must be different");
    }
    return Error();
}

Error refuseOversizedOverlays(std::string_view dataRoot) {
    for (const ShrineDef& row : shrines) {
        // Any other trouble with the path is the snapshot's to report.
        auto path = confinedPath(dataRoot, row.Overlay);
        if (!path.ok()) continue;
        auto st = os::stat(path.value());
        // A file of exactly the limit passes, and so does one whose stat fails, since a missing
        // overlay is no obstacle: the payload default takes its place.
        if (st.ok() && st.value().size > kOverlayFileLimit) {
            return errorf("%s: %w", row.Overlay, fileTooLarge(path.value(), kOverlayFileLimit));
        }
    }
    return Error();
}

// The fallback is for an overlay that is not there as a regular file. One that is there but cannot
// be read or parsed is an error, so a user's damaged file is reported and not replaced by the
// default. A refused target path is an error too.
Result<JsonValue> targetOrSourceJSON(std::string_view dataRoot, std::string_view installerFolder, std::string_view rel) {
    auto path = confinedPath(dataRoot, rel);
    if (!path.ok()) return path.error();
    auto st = os::stat(path.value());
    if (st.ok() && st.value().isRegular) return readOverlay(path.value());
    auto fallback = safeJoin(installerFolder, sourceRelData(rel));
    if (!fallback.ok()) return fallback.error();
    return readOverlay(fallback.value());
}

// The modinfo.json of a first install, planned only where none exists.
Error planModInfo(InstallPlan& plan) {
    const std::vector<std::string> rels{std::string(kModInfoFile)};
    auto found = snapshot(modFolderOf(plan.DataRoot), rels);
    if (!found.ok()) return found.error();
    // Only one path was asked for, so the first entry is its own. Anything but absent leaves the
    // plan without mod-folder writes and with an empty snapshot for that folder.
    if (found.value().begin()->second != kAbsent) return Error();
    auto bytes = modInfoBytes();
    if (!bytes.ok()) return bytes.error();
    // Recording the absence lets the later check notice a modinfo.json that appeared after
    // planning, instead of writing over it.
    plan.ModFolderSnapshot = std::move(found.value());
    plan.ModFolderWrites.push_back({.Rel = rels[0], .Data = std::move(bytes.value())});
    return Error();
}

Result<InstallPlan> BuildInstallPlan(const std::optional<SourceSession>& source, std::string_view target,
                                     const ShrineOptions& options, bool withModInfo) {
    // The markers are written as the payload holds them: read once, while
    // their fingerprints are checked.
    std::map<std::string, std::string> markerBytes;
    for (std::string_view marker : markerNames) {
        for (const std::string& rel : {markerParticleRel(marker), markerTextureRel(marker)}) markerBytes[sourceRelData(rel)];
    }
    if (Error e = VerifySourceSession(source, markerBytes)) return e;
    auto dataRoot = os::fullPath(target);
    if (!dataRoot.ok()) return dataRoot.error();

    InstallPlan plan;
    plan.DataRoot = dataRoot.value();
    plan.Options = options;
    const std::string& root = source->Root;
    if (Error e = refuseInstallerAsTarget(root, plan.DataRoot)) return e;
    if (Error e = refuseOversizedOverlays(plan.DataRoot)) return e;

    auto pre = snapshot(plan.DataRoot, allOutputPaths());
    if (!pre.ok()) return pre.error();
    plan.PreSnapshot = std::move(pre.value());

    // Each overlay is read, merged and written out apart from the others, a
    // few at once; the first failure in catalogue order is the one reported.
    std::vector<std::string> overlays(kShrineCount);
    if (Error e = runInOrderOfIndex(kShrineCount, kFileThreads, [&](size_t i) {
            const ShrineDef& row = shrines[i];
            auto doc = targetOrSourceJSON(plan.DataRoot, root, row.Overlay);
            if (!doc.ok()) return errorf("%s: %w", row.Overlay, doc.error());
            patchOverlay(doc.value(), options.Enabled[i], options.ShowBonus[i], kMarkerIdBase + 100 * i, row);
            auto bytes = jsonBytes(doc.value());
            if (!bytes.ok()) return bytes.error();
            overlays[i] = std::move(bytes.value());
            return Error();
        })) {
        return e;
    }
    plan.Writes.reserve(kShrineCount + 2 * kMarkerCount);
    for (size_t i = 0; i < kShrineCount; ++i) {
        plan.Writes.push_back({.Rel = std::string(shrines[i].Overlay), .Data = std::move(overlays[i])});
    }
    for (std::string_view marker : markerNames) {
        for (const std::string& rel : {markerParticleRel(marker), markerTextureRel(marker)}) {
            // Every marker is among the inspected files, so its bytes were
            // kept, and they hold the fingerprint they were checked against.
            const std::string sourceRel = sourceRelData(rel);
            const auto checked = source->Fingerprints.find(sourceRel);
            plan.Writes.push_back({.Rel = rel,
                                   .Data = std::move(markerBytes.at(sourceRel)),
                                   .Fingerprint = checked == source->Fingerprints.end() ? std::string() : checked->second});
        }
    }
    if (Error e = validateWrites(plan.Writes)) return e;
    if (withModInfo && isInModFolder(plan.DataRoot)) {
        if (Error e = planModInfo(plan)) return e;
    }
    return plan;
}

}  // namespace qm
