#pragma once
// The installer's command line: QuillmereInstaller.exe [--target PATH]
// [--first-install]. It fills the target field and the first-install box at
// start, for shortcuts, Steam launch options and the restart as administrator.

#include <string>
#include <string_view>
#include <vector>

namespace qm {

struct LaunchOptions {
    std::string Target;  // empty when not given
    bool FirstInstall = false;
    // Arguments that were not understood, as given; the window names them.
    std::vector<std::string> Rejected;
};

// args without the program name.
LaunchOptions parseLaunchArgs(const std::vector<std::string>& args);

// The arguments that give opts back, quoted so that the system's command-line
// splitting (CommandLineToArgvW) returns each one unchanged.
std::string launchCommandLine(const LaunchOptions& opts);

// One argument quoted for that splitting.
std::string quoteArgument(std::string_view arg);

}  // namespace qm
