/*
 * Edits one shrine's entity and particle entries inside a parsed overlay, in memory. patchOverlay
 * is the full path: removeOwned first takes out what carries the shrine's owned name or either
 * marker path, then addMarker appends the chosen marker if the shrine is enabled. Both begin with
 * ensureObjectArrays, because entitiesOf and particlesOf assume the containers have the right
 * types. Particle paths are compared after normPath, so a difference it evens out does not hide an
 * entry.
 */
#include "core/payload/overlay_merge.h"

#include <algorithm>
#include <set>
#include <string>

#include "core/files/paths.h"

namespace qm {

namespace {

JsonArray& entitiesOf(JsonValue& doc) { return doc.asObject()["entities"].asArray(); }

JsonArray& particlesOf(JsonValue& doc) {
    return doc.asObject()["dependencies"].asObject()["particles"].asArray();
}

bool isOwnedEntity(const JsonValue& e, const std::string& name) {
    if (!e.isObject()) return false;
    const JsonValue* n = e.find("name");
    return n != nullptr && textForm(*n) == name;
}

// The normalised "path" of a particle entry, when it has one with a text form.
std::optional<std::string> normalisedPath(const JsonValue& entry) {
    if (!entry.isObject()) return std::nullopt;
    const JsonValue* p = entry.find("path");
    if (p == nullptr) return std::nullopt;
    auto text = textForm(*p);
    if (!text) return std::nullopt;
    return normPath(*text);
}

// Whether a particle entry names one of the shrine's two markers.
bool isOwnedParticle(const JsonValue& entry, const ShrineDef& row) {
    const auto path = normalisedPath(entry);
    return path && (*path == normPath(particlePath(row.BonusMarker)) || *path == normPath(particlePath(row.NameMarker)));
}

JsonValue object(std::initializer_list<std::pair<const std::string, JsonValue>> members) {
    return JsonValue(JsonObject(members));
}

}  // namespace

// A member of the wrong type is replaced, not converted: "entities": {"a": 1} becomes an empty
// array and its content is lost. Members already of the right type keep their content.
void ensureObjectArrays(JsonValue& doc) {
    if (!doc.isObject()) doc = JsonValue(JsonObject{});
    JsonObject& top = doc.asObject();
    if (!top["entities"].isArray()) top["entities"] = JsonValue(JsonArray{});
    JsonValue& deps = top["dependencies"];
    if (!deps.isObject()) deps = JsonValue(JsonObject{});
    JsonValue& particles = deps.asObject()["particles"];
    if (!particles.isArray()) particles = JsonValue(JsonArray{});
}

void removeOwned(JsonValue& doc, const ShrineDef& row) {
    ensureObjectArrays(doc);
    const std::string name = ownedName(row);
    JsonArray kept;
    for (JsonValue& e : entitiesOf(doc)) {
        // Entries to keep are moved in their old order; the moved-from array is then replaced as a
        // whole.
        if (!isOwnedEntity(e, name)) kept.push_back(std::move(e));
    }
    entitiesOf(doc) = std::move(kept);

    JsonArray keptParticles;
    for (JsonValue& p : particlesOf(doc)) {
        if (!isOwnedParticle(p, row)) keptParticles.push_back(std::move(p));
    }
    particlesOf(doc) = std::move(keptParticles);
}

// Works on a const document, so unlike removeOwned it adds no missing containers and must check
// for the arrays on the way.
bool holdsOwned(const JsonValue& doc, const ShrineDef& row) {
    const std::string name = ownedName(row);
    if (const JsonValue* entities = doc.find("entities"); entities != nullptr && entities->isArray()) {
        for (const JsonValue& e : entities->asArray()) {
            if (isOwnedEntity(e, name)) return true;
        }
    }
    const JsonValue* deps = doc.find("dependencies");
    const JsonValue* particles = deps != nullptr ? deps->find("particles") : nullptr;
    if (particles == nullptr || !particles->isArray()) return false;
    return std::any_of(particles->asArray().begin(), particles->asArray().end(),
                       [&](const JsonValue& p) { return isOwnedParticle(p, row); });
}

uint64_t unusedID(const JsonValue& doc, uint64_t start) {
    std::set<std::string, std::less<>> taken;
    const JsonValue* entities = doc.find("entities");
    if (entities != nullptr && entities->isArray()) {
        for (const JsonValue& e : entities->asArray()) {
            if (!e.isObject()) continue;
            const JsonValue* id = e.find("id");
            if (id == nullptr || id->isNull()) continue;
            if (auto text = textForm(*id)) taken.insert(std::move(*text));
        }
    }
    // Ids are compared as text, so a number and a string of the same digits both block. With start
    // 3108000100 and that id and 3108000101 taken, the result is 3108000102.
    uint64_t c = start;
    while (taken.count(std::to_string(c)) != 0) ++c;
    return c;
}

// Does not look for an existing owned entity: a second call without removeOwned adds a second one,
// which installedMarkerIn then reports as Unknown.
void addMarker(JsonValue& doc, std::string_view marker, uint64_t startId, const ShrineDef& row) {
    ensureObjectArrays(doc);
    const std::string path = particlePath(marker);
    const std::string wanted = normPath(path);
    JsonArray& particles = particlesOf(doc);
    bool present = false;
    for (const JsonValue& p : particles) {
        if (normalisedPath(p) == wanted) present = true;
    }
    if (!present) particles.push_back(object({{"path", path}}));

    // Ids stay far below 2^63, so the signed integer of the model holds them.
    const auto id = static_cast<int64_t>(unusedID(doc, startId));
    const std::string name = ownedName(row);
    // The filename must be the marker's path, since installedMarkerIn tells Name from Bonus by it
    // alone.
    JsonValue vfx = object({
        {"type", "VfxDefinitionComponent"},
        {"name", name + "_VfxDefinition"},
        {"filename", path},
        {"hardKillOnDestroy", false},
    });
    // The y of 10.2 is the height sourceMarkerValid looks for in the payload's own overlays.
    JsonValue transform = object({
        {"type", "TransformDefinitionComponent"},
        {"name", name + "_Transform"},
        {"position", object({{"x", int64_t{0}}, {"y", 10.2}, {"z", int64_t{0}}})},
        {"orientation", object({{"x", 0.0}, {"y", 0.0}, {"z", 0.0}, {"w", 1.0}})},
        {"scale", object({{"x", int64_t{1}}, {"y", int64_t{1}}, {"z", int64_t{1}}})},
        {"inheritOnlyPosition", false},
    });
    entitiesOf(doc).push_back(object({
        {"type", "Entity"},
        {"name", name},
        {"id", id},
        {"components", JsonValue(JsonArray{std::move(vfx), std::move(transform)})},
    }));
}

// Removing first means that a repeat run, or a switch from bonus to plain, leaves one owned
// entity. With enabled false, the call just takes the shrine's marker out.
void patchOverlay(JsonValue& doc, bool enabled, bool showBonus, uint64_t startId, const ShrineDef& row) {
    removeOwned(doc, row);
    if (enabled) addMarker(doc, showBonus ? row.BonusMarker : row.NameMarker, startId, row);
}

}  // namespace qm
