#pragma once
// Whether a folder lies in the system's temporary folder, where Windows
// Explorer and zip tools put a program started from inside a zip.

#include <string_view>

namespace qm::shell {

// folder in either form, long or with short 8.3 names.
bool inTemporaryFolder(std::string_view folder);
// folder already in its long form, which spares a walk of it.
bool longFolderInTemporaryFolder(std::string_view longFolder);

}  // namespace qm::shell
