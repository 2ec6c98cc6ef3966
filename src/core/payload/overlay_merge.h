#pragma once
// The merge of the installer's marker entity into one overlay document. The
// installer owns exactly the shrine's "quillmere_<key>" entities and the
// particle entries of its two markers; everything else stays as read.

#include <cstdint>
#include <string_view>

#include "core/payload/catalogue.h"
#include "core/json/json.h"

namespace qm {

// The most of an overlay that planning reads, the target's or the payload's
// stand-in for one: the game's own overlays are a few hundred KiB, and other
// mods' entries add little, so 64 MiB leaves room a hundredfold over.
inline constexpr uint64_t kOverlayFileLimit = 64u << 20;

// First id of the shrine at catalogue row i is kMarkerIdBase + 100 * i.
inline constexpr uint64_t kMarkerIdBase = 3108000000;

// Removes what the installer owns for the shrine, then adds the chosen marker when enabled.
void patchOverlay(JsonValue& doc, bool enabled, bool showBonus, uint64_t startId, const ShrineDef& row);

void removeOwned(JsonValue& doc, const ShrineDef& row);
// Whether doc holds anything removeOwned would take out.
bool holdsOwned(const JsonValue& doc, const ShrineDef& row);
void addMarker(JsonValue& doc, std::string_view marker, uint64_t startId, const ShrineDef& row);
// The first number from start up whose decimal text is no entity's "id".
uint64_t unusedID(const JsonValue& doc, uint64_t start);
// Makes "entities" an array, "dependencies" an object and its "particles" an array.
void ensureObjectArrays(JsonValue& doc);

}  // namespace qm
