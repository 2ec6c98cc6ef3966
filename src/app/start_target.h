#pragma once
// What a start with nothing named offers: the game that discovery found,
// named as the next press needs it.

#include <string>
#include <vector>

namespace qm::shell {

struct StartTarget {
    std::string text;  // empty when no game was found
    bool firstInstall = false;
    std::string line;  // what was found and what to press
};

// The first of the games found: its mods folder with the first-install box
// ticked when it holds no folder of this mod, else that mod folder; the
// others are listed in the line. Reads the disk.
StartTarget startTargetOf(const std::vector<std::string>& games);

}  // namespace qm::shell
