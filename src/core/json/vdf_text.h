#pragma once
// Reading Steam's text files (libraryfolders.vdf, appmanifest_*.acf): a
// quoted key, white space, then a quoted value. A linear scan instead of a
// regular-expression engine, so a huge, hostile or binary file can neither
// exhaust the stack nor take quadratic time.

#include <string>
#include <string_view>
#include <vector>

namespace qm {

// Values of every non-overlapping match, left to right, of the pattern
//   "<key>" <one or more of tab, LF, FF, CR, space> "<value without quotes>"
// with the key compared without regard to ASCII letter case.
std::vector<std::string_view> vdfValues(std::string_view text, std::string_view key);

// The first such value, or empty.
std::string parseVdfField(std::string_view text, std::string_view key);

}  // namespace qm
