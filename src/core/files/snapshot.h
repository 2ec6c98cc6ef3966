#pragma once
// Fingerprints of a set of target paths taken at one moment, so that a later
// moment can tell whether anything changed in between.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace qm {

// Relative path -> fingerprint, or kAbsent for a missing file.
using Snapshot = std::map<std::string, std::string>;
inline constexpr std::string_view kAbsent = "<absent>";

Result<Snapshot> snapshot(std::string_view root, const std::vector<std::string>& rels);
bool compareSnapshot(const Snapshot& a, const Snapshot& b);

// Whether root still holds what taken recorded, over the same paths. An
// empty snapshot recorded nothing and always matches.
Result<bool> stillMatches(std::string_view root, const Snapshot& taken);

}  // namespace qm
