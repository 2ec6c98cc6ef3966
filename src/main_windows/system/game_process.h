#pragma once
// Who else is using the game's files: the game itself running in this
// session, and the programs that hold a file open (Restart Manager).

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace qm::shell {

inline constexpr wchar_t kGameProcessName[] = L"D2R.exe";

// True when a process of that name (letter case ignored) runs in this session.
bool processRunningInSession(const wchar_t* exeName);

// The names of the programs that hold any of the files open, as Windows
// tells them; empty when it cannot tell (Wine names none).
std::vector<std::string> programsHolding(const std::vector<std::string>& paths);

// True when the failure is one of another program holding a file.
bool isHeldByAnotherProgram(const Error& err);

// When err is such a failure: the programs holding any of the files an
// install or restore writes (rels under the data root, modFolderRels beside
// it in its .mpq folder); else none.
std::vector<std::string> holdersAfter(const Error& err, std::string_view dataRoot, const std::vector<std::string>& rels,
                                      const std::vector<std::string>& modFolderRels);

}  // namespace qm::shell
