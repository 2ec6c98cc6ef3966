#pragma once
// What an earlier install left in a target: per shrine, whether this mod's
// marker entity is in the overlay and which of the two markers it uses. Read
// only, so that the window can show the player's choices before the next
// install instead of all twenty boxes ticked.

#include <array>
#include <chrono>
#include <cstdint>
#include <string_view>

#include "core/payload/catalogue.h"
#include "core/payload/catalogue.h"
#include "core/json/json.h"

namespace qm {

enum class InstalledMarker {
    Unknown,  // not readable, not JSON, or edited by hand beyond what an install writes
    None,     // the overlay holds no entity of this mod
    Name,     // the plain marker
    Bonus,    // the marker with the bonus value
};

struct InstalledChoices {
    std::array<InstalledMarker, kShrineCount> Shrines{};  // all Unknown
    bool TimedOut = false;                                // the overlays after the deadline were not read
};

// An overlay written by an install is a few KiB; anything far larger is not one.
inline constexpr uint64_t kInstalledOverlayLimit = 4 * 1024 * 1024;

// One shrine's state in a parsed overlay. Two owned entities, or one whose
// marker file is neither of the shrine's two, count as Unknown.
InstalledMarker installedMarkerIn(const JsonDocument& doc, const ShrineDef& row);

// Reads the ten overlays under dataRoot, each bounded in size and reached
// without a link; stops at the deadline and leaves the rest Unknown.
InstalledChoices ReadInstalledChoices(std::string_view dataRoot, std::chrono::steady_clock::duration budget);

// True when at least one overlay holds this mod's marker.
bool anyInstalled(const InstalledChoices& c);

// The choices as check-box states: Name and Bonus tick the caption box and
// set the bonus box, None clears the caption box; Unknown changes nothing.
// SetCaption and SetBonus say which boxes Options speaks for.
struct ChoiceBoxes {
    ShrineOptions Options;
    std::array<bool, kShrineCount> SetCaption{};
    std::array<bool, kShrineCount> SetBonus{};
};
ChoiceBoxes boxesFor(const InstalledChoices& c);

// Counts for the window's summary: captions on, of those with the bonus value,
// and the shrines that could not be told.
struct InstalledCounts {
    int captions = 0, bonus = 0, unknown = 0;
};
InstalledCounts countInstalled(const InstalledChoices& c);

}  // namespace qm
