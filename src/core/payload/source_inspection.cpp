/*
 * Checks the payload beside the installer and later tests whether it has changed since.
 * ValidateSource runs first: it checks and hashes each contract path, then parses the overlays and
 * tests their marker with sourceMarkerValid, and returns the root and fingerprints as a
 * SourceSession. VerifySourceSession takes that session, hashes the recorded files again and
 * refuses on a difference; it can also hand back the bytes it hashed, so that a caller need not
 * reopen those files.
 */
#include "core/payload/source_inspection.h"

#include "base/path_lexical.h"
#include "core/files/fingerprint.h"
#include "core/files/ordered_work.h"
#include "core/files/paths.h"
#include "core/refusal.h"
#include "platform/platform.h"

namespace qm {

const JsonValue* findOwnedEntity(const JsonDocument& doc, const ShrineDef& row) {
    if (!doc) return nullptr;
    const JsonValue* entities = doc->find("entities");
    if (entities == nullptr || !entities->isArray()) return nullptr;
    const std::string name = ownedName(row);
    for (const JsonValue& e : entities->asArray()) {
        if (!e.isObject()) continue;
        const JsonValue* n = e.find("name");
        if (n != nullptr && textForm(*n) == name) return &e;
    }
    return nullptr;
}

namespace {

bool memberTextIs(const JsonValue& object, std::string_view key, std::string_view want) {
    const JsonValue* v = object.find(key);
    return v != nullptr && textForm(*v) == want;
}

}  // namespace

// The two facts may come from different components, and further components do not undo them.
// Unlike installedMarkerIn, this accepts only the bonus marker, so an overlay naming just the
// plain one fails.
bool sourceMarkerValid(const JsonDocument& doc, const ShrineDef& row) {
    const JsonValue* owned = findOwnedEntity(doc, row);
    if (owned == nullptr) return false;
    const std::string wantFile = normPath(particlePath(row.BonusMarker));
    bool fileFact = false, positionFact = false;
    for (const JsonValue& c : entityComponents(*owned)) {
        if (!c.isObject()) continue;
        if (memberTextIs(c, "type", "VfxDefinitionComponent")) {
            const JsonValue* f = c.find("filename");
            const auto text = f != nullptr ? textForm(*f) : std::nullopt;
            if (text && normPath(*text) == wantFile) fileFact = true;
        }
        if (memberTextIs(c, "type", "TransformDefinitionComponent")) {
            const JsonValue* pos = c.find("position");
            if (pos != nullptr && pos->isObject() && memberTextIs(*pos, "y", "10.2")) positionFact = true;
        }
    }
    return fileFact && positionFact;
}

Result<SourceSession> ValidateSource(std::string_view installerFolder) {
    SourceSession session;
    auto root = os::fullPath(installerFolder);
    // If the full path can't be had, the folder is used as given.
    session.Root = root.valueOr(std::string(installerFolder));

    auto data = os::stat(joinPath(session.Root, "data", kNativeStyle));
    // A link at "data" passes here, so that the walk below reports it as unsafe.
    if (!data.ok() || !(data.value().isDir || data.value().isReparse)) {
        return refused(Refusal::PayloadIncomplete, "EXE beside data folder is missing");
    }

    for (const std::string& p : sourceContractPaths()) {
        auto path = safeJoin(session.Root, p);
        if (!path.ok()) return path.error();
        // Comes before stat and hashing, so a path found unsafe is not opened here.
        if (Error e = rejectUnsafePath(session.Root, path.value())) return errorf("unsafe source %s: %w", p, e);
        auto st = os::stat(path.value());
        if (!st.ok()) return refused(Refusal::PayloadIncomplete, errorf("required source missing: %s", p));
        // Type and size are settled from the stat, before the costlier hash reads the file.
        if (!st.value().isRegular || st.value().size == 0) return errorf("invalid/empty source: %s", p);
        if (st.value().size > kPayloadFileLimit) return fileTooLarge(p, kPayloadFileLimit);
        auto fingerprint = hashFile(path.value());
        if (!fingerprint.ok()) return fingerprint.error();
        session.Fingerprints.emplace(p, std::move(fingerprint.value()));
    }

    // Runs after the loop above has passed, so a missing or empty overlay is named as such and not
    // as a JSON failure.
    for (const ShrineDef& row : shrines) {
        auto path = safeJoin(session.Root, sourceRelData(row.Overlay));
        if (!path.ok()) return path.error();
        auto doc = parseJSONFile(path.value(), kPayloadFileLimit);
        if (!doc.ok()) return errorf("source JSON parse failed %s: %w", row.Overlay, doc.error());
        if (!sourceMarkerValid(doc.value(), row)) {
            return errorf("default DATA marker signature mismatch: %s", row.Overlay);
        }
    }
    return session;
}

Error VerifySourceSession(const std::optional<SourceSession>& session) {
    // With no keys in the map, every file takes the hashFile branch and no bytes are held.
    std::map<std::string, std::string> none;
    return VerifySourceSession(session, none);
}

// The caller picks files by putting their contract paths into kept beforehand; keys matching no
// recorded path are left untouched. No key is added here, which lets the threads look things up in
// the map at the same time.
Error VerifySourceSession(const std::optional<SourceSession>& session, std::map<std::string, std::string>& kept) {
    if (!session) return Error::make("source has not been inspected");
    // std::map keeps the contract paths sorted, and the first change in that
    // order is the one reported, though the files are hashed on a few threads.
    // Each thread fills only the kept entry of its own file.
    std::vector<const std::pair<const std::string, std::string>*> files;
    for (const auto& entry : session->Fingerprints) files.push_back(&entry);
    return runInOrderOfIndex(files.size(), kFileThreads, [&](size_t i) {
        const auto& [p, recorded] = *files[i];
        auto path = safeJoin(session->Root, p);
        if (!path.ok()) return path.error();
        const auto keep = kept.find(p);
        Result<std::string> now;
        if (keep == kept.end()) {
            now = hashFile(path.value());
        } else if (auto bytes = readWholeFile(path.value(), kPayloadFileLimit); bytes.ok()) {
            now = hashBytes(bytes.value());
            // Filled before the comparison below, so kept is fit for use only when the whole call
            // succeeds.
            keep->second = std::move(bytes.value());
        } else {
            now = bytes.error();
        }
        // A file that has vanished or can't be read counts as changed too.
        if (!now.ok() || now.value() != recorded) return refused(Refusal::SourceChanged, errorf("source changed after inspection: %s", p));
        return Error();
    });
}

}  // namespace qm
