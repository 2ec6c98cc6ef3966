/*
 * Builds the modinfo.json text and classifies a data root by the text of its path alone, without
 * looking at the disk.
 */
#include "core/payload/mod_info.h"

#include "base/path_lexical.h"
#include "base/text.h"
#include "core/json/json.h"
#include "core/game/target_resolution.h"

namespace qm {

Result<std::string> modInfoBytes() {
    return jsonBytes(JsonRecord{{"name", std::string(kFirstInstallFolder)}, {"savepath", std::string("../")}});
}

std::string modFolderOf(std::string_view dataRoot) { return parentPath(dataRoot, kNativeStyle); }

bool isInModFolder(std::string_view dataRoot) {
    const std::string lower = lowerText(modFolderOf(dataRoot));
    // The size check keeps size() - 4 from wrapping on a short path. "mods/Talvrin.MPQ" ends in
    // ".mpq" once lowered, so it counts.
    return lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".mpq") == 0;
}

std::string_view rebuildingToolOf(std::string_view dataRoot) {
    struct Tool {
        std::string_view folder, name;
    };
    static constexpr Tool kTools[] = {{"d2rmm.mpq", "D2RMM"}, {"vortexmerged.mpq", "Vortex"}};
    const std::string lower = lowerText(dataRoot);
    size_t start = 0;
    while (start <= lower.size()) {
        size_t end = lower.find_first_of("\\/", start);
        if (end == std::string::npos) end = lower.size();
        const std::string_view element = std::string_view(lower).substr(start, end - start);
        for (const Tool& t : kTools) {
            // Whole path elements are compared, so "d2rmm.mpq.bak" does not match. The returned
            // view points into the static table, not into the local lower.
            if (element == t.folder) return t.name;
        }
        start = end + 1;
    }
    return {};
}

}  // namespace qm
