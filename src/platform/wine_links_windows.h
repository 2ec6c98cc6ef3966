#pragma once
// Windows only, for Wine: Wine follows a Unix link even where Windows opens
// the link itself, and the handle then shows no link. These checks catch it.

#include <windows.h>

#include <string>
#include <string_view>

#include "base/error.h"

namespace qm::os {

// Three looks: the handle h must be found where its folder parent and name
// say (a followed link resolves elsewhere); the folder's entry for the name
// must not be a link (Wine marks links to folders); and the entry must name
// the handle's very file by its identity. A link swapped in or out between
// the open and these looks fails one of them. shown names the entry in messages.
Error checkWineEntry(HANDLE parent, HANDLE h, std::string_view name, const std::string& shown);

}  // namespace qm::os
