#pragma once
// The game's extra arguments in Battle.net's settings file, Battle.net.config
// (JSON: Games, osi, AdditionalLaunchArguments), read and changed in the
// file's own text. An edit changes that one value, or inserts the one member
// that holds it, and leaves every other byte; it is refused unless the result
// reads back the new value and every other value as before.

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace qm {

// The arguments, or nothing when the file does not hold the value (or cannot be read as JSON).
std::optional<std::string> battleNetArguments(std::string_view configText);
Result<std::string> battleNetConfigWith(std::string_view configText, std::string_view arguments);

}  // namespace qm
