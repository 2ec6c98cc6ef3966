#pragma once
// The installer's own command line: QuillmereInstaller.exe [--target PATH]
// [--first-install]. It fills the target field and the first-install box at
// start, for shortcuts, Steam launch options and the restart as administrator.
// The game's arguments, which a launcher passes to D2R.exe, are game_arguments'.

#include <string>
#include <string_view>
#include <vector>

#include "core/game/game_arguments.h"

namespace qm {

struct InstallerArguments {
    std::string Target;  // empty when not given
    bool FirstInstall = false;
    // Arguments that were not understood, as given; the window names them.
    std::vector<std::string> Rejected;
};

// args without the program name.
InstallerArguments parseInstallerArguments(const std::vector<std::string>& args);

// The arguments that give opts back, quoted so that the system's command-line
// splitting (CommandLineToArgvW) returns each one unchanged.
std::string installerCommandLine(const InstallerArguments& opts);

}  // namespace qm
