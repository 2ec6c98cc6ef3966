#pragma once
// Which launcher starts the named target's game, and whether the game's
// extra arguments there load this mod: read on a worker, only reading, each
// file bounded in size. Nothing here ever fails an operation: what cannot be
// read is "not set".

#include <string>
#include <string_view>

#include "app/session_system.h"
#include "core/game/game_arguments.h"
#include "core/game/launcher.h"

namespace qm::shell {

struct LauncherView {
    // The data root lies in a mod folder inside a game folder's mods, and
    // that game folder holds D2R.exe: only then is there a game to start.
    bool inGame = false;
    std::string gameFolder;  // the folder that holds mods
    std::string modName;     // mods\<name>
    Launcher kind = Launcher::BattleNet;
    // The settings file that counts, and whether it was read as the
    // launcher's settings (an edit of it would succeed).
    std::string settingsFile;
    bool settingsFound = false;  // a settings file was there and read
    bool settingsRead = false;
    // Battle.net: why a settings file that is there cannot be read as the
    // change would read it (a link on its way, no plain file); empty otherwise.
    std::string settingsRefusal;
    std::string arguments;  // the game's extra arguments in it; empty when none
    ModOption option;
    // Steam: the root holding steam.exe, the one whose settings counted when it does.
    std::string steamRoot;
    // Steam: the name of the account whose settings these are, when Steam
    // marks it as the last to sign in; the status names it.
    std::string steamAccount;
};

// The game folder and mod name of a data root mods\<name>\<name>.mpq\data
// (the .mpq folder's name aside); inGame stays false for any other.
LauncherView gameOfDataRoot(std::string_view dataRoot);

// Everything above, from the files.
LauncherView readLauncherView(std::string_view dataRoot, const SessionSystem& system);

// Its name, from its description.
std::string_view launcherName(Launcher launcher);

// The status note: -mod <name> there, missing, or another mod named; empty
// when there is no game. offered: the launch option button may be pressed
// (its settings read and nothing refusing it), so the line points to it.
std::string launchOptionLine(const LauncherView& view, bool offered = true);

// Whether Steam would read part of a mod folder's name as its own (it puts
// the game's command in place of %command% in the launch options).
bool steamWouldExpand(std::string_view modName);

enum class LauncherAction { Play, SetOption };
// What stops both Play and a change of the launcher's settings, whoever asks:
// an administrator's rights (aboveThePlayer: a program started from here
// would have rights the player's own programs lack), a launcher that is not
// known to be this Wine prefix's (see launcherOutsideThisPrefix), or a mod
// name that Steam would expand. The box after a press and the line beside
// the buttons that are off both say it, each in its own words.
enum class LauncherBlock { None, AboveThePlayer, OutsideThisPrefix, NameSteamExpands };
LauncherBlock launcherBlock(const LauncherView& view, bool aboveThePlayer, bool underWine);
// Why Play or a change of the launcher's settings must not go ahead, in
// Korean; empty when it may. aboveThePlayer: a program started from here
// would run with an administrator's rights the player's own programs lack;
// underWine: this process runs in a Wine prefix.
std::string launcherActionRefusal(const LauncherView& view, LauncherAction action, bool aboveThePlayer, bool underWine);

// The line under the status when Play or the launch option stays off because
// its press would be refused (the refusals above, and the launch option
// from the temporary folder); one sentence for both buttons when they share
// the reason. optionWanted: the launch option would otherwise be on. Empty
// when nothing is refused.
std::string launcherButtonsOffLine(const LauncherView& view, bool aboveThePlayer, bool underWine, bool inTemporaryFolder,
                                   bool optionWanted);

// The command line that starts the game with the mod, program first:
// D2R.exe's own, with the extra arguments Battle.net would give it and this
// mod's -mod once (in place of another mod's), or Steam's, which starts the
// game through its account, overlay and Proton and adds its launch options
// itself.
std::string playCommandLine(const LauncherView& view, std::string_view program);

// Under Wine: whether path lies on drive C: of this prefix, where a program
// started from here runs with the prefix the player's saves are in.
bool insideThisPrefix(std::string_view path);

// Under Wine, whether the window cannot tell that this prefix's launcher
// starts the game: the game, or the launcher's settings that count, lie
// outside this prefix's C: drive. Play and the launch option both follow it.
// Outside Wine there is one system and its launcher: never.
bool launcherOutsideThisPrefix(const LauncherView& view, bool underWine);

}  // namespace qm::shell
