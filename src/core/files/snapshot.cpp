/*
 * Hashes a set of files under a root into a map and tells later whether the same paths still give
 * the same map. stillMatches takes the paths back out of an earlier map, runs snapshot on them
 * again and hands both maps to compareSnapshot. A missing file is a recorded value, so one that
 * appears or vanishes counts as a change, while a failure to look at a file comes back as an
 * error, not as a mismatch.
 */
#include "core/files/snapshot.h"

#include "core/files/fingerprint.h"
#include "core/files/ordered_work.h"
#include "core/files/paths.h"
#include "platform/platform.h"

namespace qm {

namespace {

// The fingerprint of one target file, or kAbsent.
Result<std::string> fingerprintOf(std::string_view root, const std::string& rel) {
    auto path = confinedPath(root, rel);
    if (!path.ok()) return path;
    auto st = os::stat(path.value());
    if (!st.ok()) {
        if (!st.error().isNotFound()) return st.error();
        return std::string(kAbsent);
    }
    if (!st.value().isRegular) return errorf("target path is not a regular file: %s", rel);
    return hashFile(path.value());
}

}  // namespace

// The files are hashed on a few threads; the first failure in the order of
// rels is the one returned.
Result<Snapshot> snapshot(std::string_view root, const std::vector<std::string>& rels) {
    // Each step writes only its own slot, so the threads need no lock; the map is filled after
    // they have joined.
    std::vector<std::string> values(rels.size());
    Error err = runInOrderOfIndex(rels.size(), kFileThreads, [&](size_t i) {
        auto value = fingerprintOf(root, rels[i]);
        if (!value.ok()) return value.error();
        values[i] = std::move(value.value());
        return Error();
    });
    if (err) return err;
    Snapshot out;
    for (size_t i = 0; i < rels.size(); ++i) out[rels[i]] = std::move(values[i]);
    return out;
}

bool compareSnapshot(const Snapshot& a, const Snapshot& b) {
    // With equal sizes, finding every key of a in b proves that b has no extra one.
    if (a.size() != b.size()) return false;
    for (const auto& [rel, value] : a) {
        auto it = b.find(rel);
        if (it == b.end() || it->second != value) return false;
    }
    return true;
}

Result<bool> stillMatches(std::string_view root, const Snapshot& taken) {
    if (taken.empty()) return true;
    std::vector<std::string> rels;
    rels.reserve(taken.size());
    for (const auto& entry : taken) rels.push_back(entry.first);
    auto now = snapshot(root, rels);
    if (!now.ok()) return now.error();
    return compareSnapshot(taken, now.value());
}

}  // namespace qm
