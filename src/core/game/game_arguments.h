#pragma once
// The game's extra arguments as a launcher keeps them (one text), split as
// the game's command line is split, and the one option that makes the game
// load a mod: -mod <name>.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// One argument and where it lies in the text, quotes included.
struct ArgumentToken {
    size_t Begin = 0, End = 0;
    std::string Value;  // after the quotes and backslashes are taken as the system takes them
};

// Split as CommandLineToArgvW splits arguments after the program name.
std::vector<ArgumentToken> splitArguments(std::string_view text);

enum class ModOptionState {
    None,     // no -mod at all: the game loads no mod
    Present,  // -mod <name>, letter case ignored
    Other,    // -mod naming another mod
};

struct ModOption {
    ModOptionState State = ModOptionState::None;
    std::string OtherName;  // for Other: the mod the game loads instead
};

ModOption modOptionIn(std::string_view arguments, std::string_view modName);

// The arguments with -mod <name>: every other argument kept as written and
// in its order; another -mod's name replaced; else -mod <name> added last.
std::string argumentsWithMod(std::string_view arguments, std::string_view modName);

// The arguments without -mod <name> (this mod's only), every other argument
// kept as written and in its order.
std::string argumentsWithoutMod(std::string_view arguments, std::string_view modName);

// One argument quoted so that the system's command-line splitting
// (CommandLineToArgvW) returns it unchanged.
std::string quoteArgument(std::string_view arg);

}  // namespace qm
