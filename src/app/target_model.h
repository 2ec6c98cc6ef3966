#pragma once
// The window's one model of the player's target: what the field and the
// first-install box name, read on a worker (its resolution, whether it
// exists, the game it lies in, what of this mod is installed there and
// whether that is whole, the launcher's view), and what the controls and
// the status say from it.

#include <string>
#include <string_view>

#include "app/launcher_view.h"
#include "base/error.h"
#include "core/payload/installed_choices.h"
#include "core/payload/source_inspection.h"

namespace qm::shell {

// What of this mod's files are missing or not the payload's any more, in a
// target that holds the mod.
struct InstallDamage {
    int missingMarkers = 0;   // marker files an install writes that are gone
    int changedMarkers = 0;   // marker files that no longer hold the payload's bytes
    int missingOverlays = 0;  // overlays gone while the mod's marker files are there
    bool any() const { return missingMarkers + changedMarkers + missingOverlays > 0; }
};

// An interrupted operation's record beside the installer: while it waits,
// every install, restore and remove first offers its undo (or, when it
// cannot be read, refuses), whatever the target.
enum class RecordWait { None, Undo, Unreadable };

struct TargetModel {
    // As named: the field's text and the box.
    std::string text;
    bool firstInstall = false;
    // Read on a worker for that text and box.
    bool read = false;
    std::string folder;         // the text as a full path; empty when it names none
    bool folderExists = false;  // a first install's folder to lay out in, else the data root
    bool namedExists = false;   // the folder the text names, as named
    std::string dataRoot;       // empty when the text does not resolve
    Error resolution;           // why not
    // The game's mods folder named while this mod's folder is in it: that
    // folder, which the window names instead.
    std::string modFolderInside;
    // The target lies in a mod folder inside a game's mods folder (the game
    // folder holding D2R.exe), and that mod folder has its modinfo.json or a
    // first install lays one out: the game loads it.
    bool inGame = false;  // inside a game's mods folder, modinfo.json or not
    bool gameLoads = false;
    // This mod's own folder there without its modinfo.json: an install
    // completes it as a first install would (completesFirstInstall).
    bool completes = false;
    bool modFolderEmpty = false;  // and without even its .mpq folder (emptyModFolderRoot)
    bool holdsMod = false;  // the mod's entries or marker files are there
    InstalledChoices installed;
    InstallDamage damage;
    LauncherView launcher;
    RecordWait record = RecordWait::None;
    // A network path (\\host\share): never read ahead, since every letter
    // typed would resolve and connect to another host; only a press reads it.
    bool networkPath = false;
};

// Whether the text names a folder on another computer (\\host\share, the
// \\?\UNC\ form, or the same with /).
bool namesNetworkPath(std::string_view text);

// On a worker. source, when inspected, tells the payload's bytes apart from
// changed ones.
TargetModel readTargetModel(std::string text, bool firstInstall, const SourceSession* source,
                            const SessionSystem& system);

// A first install lays its folders out only in a folder that exists, or in
// the mods folder of a game folder that does (the game ships none, and
// players make it for their first mod): the refusal otherwise, in Korean,
// or empty. folder is the typed folder as a full path.
std::string firstInstallFolderRefusal(std::string_view folder);
// Without the box nothing is laid out: an install writes only into a folder
// that is there (a backup's target a remove took away, a typo of a data
// root would otherwise be made into one). The refusal, or empty.
std::string missingFolderRefusal(std::string_view folder);

// The folder of this mod in the folder named, when the text names the folder
// holding it rather than the mod folder itself; empty otherwise.
std::string modFolderInsideNamed(std::string_view folder, bool firstInstall, const Error& resolution);

// What the model says under the status: the installed state (damaged and
// how to mend it), a target the game will not load, and why a button is off.
std::string targetStatusLine(const TargetModel& model, bool sourceReady);

// A data root in this mod's own folder (mods\Talvrin\Talvrin.mpq\data) of
// a game's mods folder whose modinfo.json is missing: left by a restore of
// the state before the first install, by an earlier version, or made by
// hand. The game does not read it; an install lays modinfo.json out there
// as a first install does, so that it does. Reads the disk.
bool completesFirstInstall(std::string_view dataRoot);

// This mod's own folder in a game's mods folder that holds no .mpq folder
// at all (emptied by hand, or left half made): the data root a first
// install would lay out in it, which an install then completes; empty
// otherwise. Reads the disk.
std::string emptyModFolderRoot(std::string_view modFolder);

// The data root that folder names for a press, or, where the rules find
// none, the one that completes this mod's empty folder; the error is the
// rules' own.
Result<std::string> resolveOrComplete(std::string_view folder, std::string_view text, bool firstInstall);

// Whether an install has the folder it is named for. Without the
// first-install box a folder that is not there (a backup's target a remove
// took away, a typo) would be made into a data root the game never loads.
bool installFindsItsFolder(const TargetModel& model);

}  // namespace qm::shell
