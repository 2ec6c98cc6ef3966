#pragma once
// Whether a folder lies in the system's temporary folder, where Windows
// Explorer and zip tools put a program started from inside a zip.

#include <string_view>

namespace qm::shell {

bool inTemporaryFolder(std::string_view folder);

}  // namespace qm::shell
