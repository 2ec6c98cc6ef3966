/*
 * Holds the table of shrines and derives from it the marker names and the relative paths of the
 * overlay and marker files. A path under the data root becomes a payload path by a "data/" prefix.
 * BuildRemovePlan takes its snapshot of the data root from the paths listed here, so files of a
 * row dropped from the table would no longer be found by a remove.
 */
#include "core/payload/catalogue.h"

#include <algorithm>

namespace qm {

namespace {

constexpr std::array<ShrineDef, kShrineCount> kRows = {{
    {"hd/overlays/common/shrine_armor.json", "armor", "armorn0", "armoro0", "방어의 신단"},
    {"hd/overlays/common/shrine_combat.json", "combat", "combatn", "combato", "전투의 신단"},
    {"hd/overlays/common/shrine_resist_lightning.json", "lightres", "lresisn", "lresiso", "번개 저항의 신단"},
    {"hd/overlays/common/shrine_resist_fire.json", "fireres", "fresisn", "fresiso", "화염 저항의 신단"},
    {"hd/overlays/common/shrine_resist_cold.json", "coldres", "cresisn", "cresiso", "냉기 저항의 신단"},
    {"hd/overlays/common/shrine_resist_poison.json", "poisonres", "presisn", "presiso", "독 저항의 신단"},
    {"hd/overlays/common/shrine_skill.json", "skill", "skilln0", "skillo0", "기술의 신단"},
    {"hd/overlays/common/shrine_mana_regen.json", "manaregen", "manargn", "manargo", "마나 재생의 신단"},
    {"hd/overlays/common/shrine_stamina.json", "stamina", "staminn", "stamino", "지구력의 신단"},
    {"hd/overlays/common/shrine_experience.json", "experience", "experin", "experio", "경험의 신단"},
}};

// The marker names come from the rows, so that they are written once.
constexpr std::array<std::string_view, kMarkerCount> markersOf(const std::array<ShrineDef, kShrineCount>& rows) {
    std::array<std::string_view, kMarkerCount> out{};
    for (size_t i = 0; i < rows.size(); ++i) {
        // A row's two markers stand side by side: row 3 fills indexes 6 and 7, so kMarkerCount
        // must be at least twice kShrineCount.
        out[2 * i] = rows[i].NameMarker;
        out[2 * i + 1] = rows[i].BonusMarker;
    }
    return out;
}

}  // namespace

const std::array<ShrineDef, kShrineCount> shrines = kRows;
const std::array<std::string_view, kMarkerCount> markerNames = markersOf(kRows);

std::string particlePath(std::string_view marker) { return "data/" + markerParticleRel(marker); }

std::string markerParticleRel(std::string_view marker) {
    return "hd/status_markers/particles/" + std::string(marker) + ".particles";
}

std::string markerTextureRel(std::string_view marker) {
    return "hd/status_markers/textures/" + std::string(marker) + ".texture";
}

std::string sourceRelData(std::string_view rel) {
    std::string out = "data/" + std::string(rel);
    // The result serves as a lookup key in the payload maps, so a path must give the same text
    // whichever slashes it came with.
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

std::string ownedName(const ShrineDef& row) { return "quillmere_" + std::string(row.Key); }

std::vector<std::string> allOutputPaths() {
    std::vector<std::string> out;
    out.reserve(kShrineCount + 2 * kMarkerCount);
    for (const ShrineDef& row : shrines) out.emplace_back(row.Overlay);
    for (std::string_view m : markerNames) {
        out.push_back(markerParticleRel(m));
        out.push_back(markerTextureRel(m));
    }
    // Sorted by path, so positions in this list do not match those in shrines or markerNames.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> sourceContractPaths() {
    std::vector<std::string> out = allOutputPaths();
    for (std::string& p : out) p = sourceRelData(p);
    std::sort(out.begin(), out.end());
    return out;
}

// The result refers into entity, or to a shared empty array when "components" is missing or is not
// an array; it must not be used after entity is gone.
const JsonArray& entityComponents(const JsonValue& entity) {
    static const JsonArray kNone;
    const JsonValue* c = entity.find("components");
    return c != nullptr && c->isArray() ? c->asArray() : kNone;
}

}  // namespace qm
