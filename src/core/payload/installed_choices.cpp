/*
 * Works out, per shrine, which marker an earlier install left in a data root, and turns that into
 * check-box states and counts. ReadInstalledChoices walks the catalogue against a deadline; for
 * each row readOne loads and parses the overlay, and installedMarkerIn judges the parsed document.
 * The result is a plain value that anyInstalled, boxesFor and countInstalled read without touching
 * the disk again. Doubt at any step ends as Unknown, not as an error.
 */
#include "core/payload/installed_choices.h"

#include <optional>
#include <string>

#include "core/files/paths.h"

namespace qm {

namespace {

// The one marker file the entity's visual components name, if exactly one.
std::optional<std::string> markerFileOf(const JsonValue& entity) {
    std::optional<std::string> found;
    for (const JsonValue& c : entityComponents(entity)) {
        if (!c.isObject()) continue;
        const JsonValue* type = c.find("type");
        if (type == nullptr || textForm(*type) != "VfxDefinitionComponent") continue;
        const JsonValue* file = c.find("filename");
        const auto text = file != nullptr ? textForm(*file) : std::nullopt;
        // A visual component without a readable filename, or a second one after a file was found,
        // makes the answer ambiguous, so no file is reported. With no visual component at all,
        // found stays empty.
        if (!text || found) return std::nullopt;
        found = normPath(*text);
    }
    return found;
}

InstalledMarker readOne(std::string_view dataRoot, const ShrineDef& row) {
    auto path = confinedPath(dataRoot, row.Overlay);
    if (!path.ok()) return InstalledMarker::Unknown;
    auto st = os::stat(path.value());
    if (!st.ok() || !st.value().isRegular) return InstalledMarker::Unknown;
    auto bytes = readWholeFile(path.value(), kInstalledOverlayLimit);
    if (!bytes.ok()) return InstalledMarker::Unknown;
    auto doc = parseJSONBytes(bytes.value());
    if (!doc.ok()) return InstalledMarker::Unknown;
    return installedMarkerIn(doc.value(), row);
}

}  // namespace

InstalledMarker installedMarkerIn(const JsonDocument& doc, const ShrineDef& row) {
    if (!doc || !doc->isObject()) return InstalledMarker::Unknown;
    const JsonValue* entities = doc->find("entities");
    // A missing or null entity list means nothing was installed, whereas one of another type means
    // the overlay's state can't be told.
    if (entities == nullptr || entities->isNull()) return InstalledMarker::None;
    if (!entities->isArray()) return InstalledMarker::Unknown;
    const std::string name = ownedName(row);
    const JsonValue* owned = nullptr;
    for (const JsonValue& e : entities->asArray()) {
        if (!e.isObject()) continue;
        const JsonValue* n = e.find("name");
        if (n == nullptr || textForm(*n) != name) continue;
        if (owned != nullptr) return InstalledMarker::Unknown;
        owned = &e;
    }
    if (owned == nullptr) return InstalledMarker::None;
    const auto file = markerFileOf(*owned);
    // An empty file equals neither path, so an entity without one clear marker file falls through
    // to Unknown.
    if (file == normPath(particlePath(row.NameMarker))) return InstalledMarker::Name;
    if (file == normPath(particlePath(row.BonusMarker))) return InstalledMarker::Bonus;
    return InstalledMarker::Unknown;
}

InstalledChoices ReadInstalledChoices(std::string_view dataRoot, std::chrono::steady_clock::duration budget) {
    InstalledChoices out;
    const auto deadline = std::chrono::steady_clock::now() + budget;
    for (size_t i = 0; i < kShrineCount; ++i) {
        // The clock is looked at between overlays, so a read already begun may run past the
        // deadline.
        if (std::chrono::steady_clock::now() > deadline) {
            out.TimedOut = true;
            break;
        }
        out.Shrines[i] = readOne(dataRoot, shrines[i]);
    }
    return out;
}

bool anyInstalled(const InstalledChoices& c) {
    for (InstalledMarker m : c.Shrines) {
        if (m == InstalledMarker::Name || m == InstalledMarker::Bonus) return true;
    }
    return false;
}

ChoiceBoxes boxesFor(const InstalledChoices& c) {
    ChoiceBoxes out;
    for (size_t i = 0; i < kShrineCount; ++i) {
        switch (c.Shrines[i]) {
            case InstalledMarker::Unknown: break;
            // Enabled stays false while SetCaption is true, which clears the caption box; SetBonus
            // stays false, so the bonus box is left alone.
            case InstalledMarker::None: out.SetCaption[i] = true; break;
            case InstalledMarker::Name:
            case InstalledMarker::Bonus:
                out.Options.Enabled[i] = true;
                out.Options.ShowBonus[i] = c.Shrines[i] == InstalledMarker::Bonus;
                out.SetCaption[i] = out.SetBonus[i] = true;
                break;
        }
    }
    return out;
}

// Bonus counts twice: Name, Bonus and None give captions 2 and bonus 1.
InstalledCounts countInstalled(const InstalledChoices& c) {
    InstalledCounts n;
    for (InstalledMarker m : c.Shrines) {
        if (m == InstalledMarker::Unknown) ++n.unknown;
        if (m == InstalledMarker::Name || m == InstalledMarker::Bonus) ++n.captions;
        if (m == InstalledMarker::Bonus) ++n.bonus;
    }
    return n;
}

}  // namespace qm
