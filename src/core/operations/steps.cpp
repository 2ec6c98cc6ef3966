#include "core/operations/steps.h"

#include "core/files/file_write.h"
#include "core/files/fingerprint.h"
#include "core/files/held_path.h"
#include "core/files/paths.h"
#include "core/payload/mod_info.h"
#include "platform/platform.h"

namespace qm {

namespace {

// Held once for the query and the fingerprint, so that both meet the same file.
bool alreadyHolds(std::string_view root, const std::string& path, const Step& s) {
    auto held = holdPath(root, path);
    if (!held.ok()) return false;
    auto st = os::statIn(held.value().folder(), held.value().name);
    if (!st.ok() || !st.value().isRegular || st.value().size != s.Size) return false;
    auto fingerprint = hashIn(held.value().folder(), held.value().name);
    return fingerprint.ok() && fingerprint.value() == s.SkipWhenHolding;
}

}  // namespace

Step writeStep(std::string rel, std::string_view data, std::string fingerprint) {
    Step s;
    s.Rel = std::move(rel);
    s.Data = data;
    s.Size = data.size();
    s.Fingerprint = std::move(fingerprint);
    return s;
}

Step removeStep(std::string rel) {
    Step s;
    s.What = Step::Kind::Remove;
    s.Rel = std::move(rel);
    return s;
}

std::vector<Step> stepsFromEntries(const std::string& copiesRoot, const std::vector<BackupEntry>& entries) {
    std::vector<Step> steps;
    steps.reserve(entries.size());
    for (const BackupEntry& e : entries) {
        Step s;
        s.Rel = e.Path;
        if (e.Existed) {
            s.CopiesRoot = copiesRoot;
            s.Size = e.Size > 0 ? static_cast<uint64_t>(e.Size) : 0;
            s.SkipWhenHolding = e.SHA256;
            steps.push_back(std::move(s));
        } else {
            steps.push_back(removeStep(e.Path));
        }
    }
    return steps;
}

Error applyStep(std::string_view root, const Step& s) {
    auto path = confinedPath(root, s.Rel);
    if (!path.ok()) return path.error();
    if (s.What == Step::Kind::Remove) {
        Error e = removeHeld(root, path.value());
        return e && !e.isNotFound() ? e : Error();
    }
    // A file that already holds the bytes is left alone: a failed write may
    // never have reached it, and rewriting it would only meet that write's
    // leftovers again.
    if (!s.SkipWhenHolding.empty() && alreadyHolds(root, path.value(), s)) return Error();
    if (s.CopiesRoot.empty()) return atomicWrite(root, path.value(), s.Data, s.Fingerprint);
    auto copy = safeJoin(s.CopiesRoot, s.Rel);
    if (!copy.ok()) return copy.error();
    // A copy holds exactly the size its manifest records; a file grown past
    // it is no copy of the backup, and is never read whole.
    auto bytes = readHeld(s.CopiesRoot, copy.value(), s.Size);
    if (!bytes.ok()) return bytes.error();
    // The backup was checked whole before the first step; what is written is
    // held against its record again, so that a copy changed since is caught
    // and the operation rolled back rather than written.
    if (!s.SkipWhenHolding.empty() && hashBytes(bytes.value()) != s.SkipWhenHolding) {
        return errorf("backup copy changed since it was checked: %s", copy.value());
    }
    return atomicWrite(root, path.value(), bytes.value(), s.SkipWhenHolding);
}

Error applyInOrder(std::string_view root, const std::vector<Step>& steps) {
    for (const Step& s : steps) {
        if (Error e = applyStep(root, s)) return e;
    }
    return Error();
}

Error makeStepsDurable(std::string_view dataRoot, const std::vector<Step>& steps, const std::vector<Step>& modFolderSteps) {
    if (Error e = flushFoldersOf(dataRoot, stepRels(steps))) return e;
    return modFolderSteps.empty() ? Error() : flushFoldersOf(modFolderOf(dataRoot), stepRels(modFolderSteps));
}

std::vector<std::string> stepRels(const std::vector<Step>& steps) {
    std::vector<std::string> rels;
    rels.reserve(steps.size());
    for (const Step& s : steps) rels.push_back(s.Rel);
    return rels;
}

uint64_t incomingBytes(const std::vector<Step>& steps) {
    uint64_t total = 0;
    for (const Step& s : steps) {
        if (s.What == Step::Kind::Write) total += s.Size;
    }
    return total;
}

}  // namespace qm
