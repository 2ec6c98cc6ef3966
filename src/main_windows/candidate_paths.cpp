/*
 * Turns raw path text into a cleaned Windows path.
 */
#include "main_windows/candidate_paths.h"

#include "base/path_lexical.h"
#include "base/text.h"

namespace qm::shell {

std::string cleanCandidatePath(std::string_view text) {
    // Trimmed once, before the quotes go, so blanks just inside them reach cleanPath.
    std::string_view t = trimSpace(text);
    while (!t.empty() && t.front() == '"') t.remove_prefix(1);
    while (!t.empty() && t.back() == '"') t.remove_suffix(1);
    if (t.empty()) return {};
    return cleanPath(t, PathStyle::Windows);
}

}  // namespace qm::shell
