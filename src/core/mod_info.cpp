/*
 * Builds a small JSON record with a name and a save path, and tells whether the folder above a
 * data root is an .mpq folder.
 */
#include "core/mod_info.h"

#include "core/json.h"
#include "core/path_lexical.h"
#include "core/target_resolution.h"
#include "core/text.h"

namespace qm {

Result<std::string> modInfoBytes() {
    return jsonBytes(JsonRecord{{"name", std::string(kFirstInstallFolder)}, {"savepath", std::string("../")}});
}

std::string modFolderOf(std::string_view dataRoot) { return parentPath(dataRoot, kNativeStyle); }

bool isInModFolder(std::string_view dataRoot) {
    const std::string lower = lowerText(modFolderOf(dataRoot));
    // The size test must come first: size() - 4 would wrap around for a shorter path.
    return lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".mpq") == 0;
}

}  // namespace qm
