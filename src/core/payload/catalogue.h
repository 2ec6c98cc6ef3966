#pragma once
// The fixed vocabulary of the mod: the ten shrines with their overlay files
// and marker names, and the fifty-file contract derived from them.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.h"

namespace qm {

struct ShrineDef {
    std::string_view Overlay;      // overlay file under a data root, "/" separators
    std::string_view Key;          // names the shrine's owned entity
    std::string_view NameMarker;   // plain variant: the shrine's name only
    std::string_view BonusMarker;  // variant that also shows the bonus value
    std::string_view DisplayName;  // Korean caption of the shrine's check box
};

inline constexpr size_t kShrineCount = 10;
extern const std::array<ShrineDef, kShrineCount> shrines;

inline constexpr size_t kMarkerCount = 2 * kShrineCount;

// What the player chose per shrine, in catalogue order.
struct ShrineOptions {
    std::array<bool, kShrineCount> Enabled{};
    std::array<bool, kShrineCount> ShowBonus{};
};
// Each row's NameMarker then BonusMarker, in row order.
extern const std::array<std::string_view, kMarkerCount> markerNames;

// "data/hd/status_markers/particles/<m>.particles": how overlays name a marker's particle file.
std::string particlePath(std::string_view marker);
// The data-root relative paths of a marker's two asset files.
std::string markerParticleRel(std::string_view marker);
std::string markerTextureRel(std::string_view marker);
// "data/" + rel with backslashes turned into slashes: a payload file under the installer folder.
std::string sourceRelData(std::string_view rel);
// "quillmere_<key>": the name of the entity the installer owns in a shrine's overlay.
std::string ownedName(const ShrineDef& row);

// The fifty data-root relative paths an install writes, sorted byte-wise.
std::vector<std::string> allOutputPaths();
// The same fifty paths as payload contract paths ("data/..."), sorted.
std::vector<std::string> sourceContractPaths();

// The entity's "components" when it is an array, else nothing.
const JsonArray& entityComponents(const JsonValue& entity);

}  // namespace qm
