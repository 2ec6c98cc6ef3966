#pragma once
// The Korean sentences the window adds for real setups: warnings after the
// confirmation text, the hint after a first install's success, the texts of
// a folder that refuses writes and of a command line not understood. Each
// comes after the window's fixed texts, never in place of them.

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace qm::shell {

struct TargetNotes {
    std::string modInfoWritten;      // the modinfo.json a first install lays out, or empty
    bool modInfoMissing = false;     // normal mode, and the .mpq folder has no modinfo.json
    std::string_view rebuildingTool;  // a mod manager that rebuilds the folder, or empty
    bool gameRunning = false;        // D2R.exe runs in this session
    std::string firstInstallOutsideMods;  // a first install's chosen folder when it is not named mods
    bool notInAGame = false;  // not inside a mods folder of a game folder that holds D2R.exe
    // The game will not read what is installed here.
    bool gameWontLoad() const { return modInfoMissing || !firstInstallOutsideMods.empty() || notInAGame; }
};

// "\n\n※ ..." lines for the confirmation box; empty when nothing applies.
std::string confirmationNotes(const TargetNotes& notes);

// How to start the game with the mod, after a first install's success text.
std::string firstInstallStartHint();
// Its first line alone, kept under the status until the next operation.
std::string_view startHintLine();

// A Korean line on what to do after the errors a first-timer meets most;
// empty for any other error. Each goes on a line after the error's own text.
std::string targetHelp(const Error& resolutionError);  // any refusal of the target text
std::string lockHelp(const Error& lockError);          // another installer holds the target
std::string payloadHelp(const Error& inspectionError);  // the payload is not beside the exe
std::string unreadableRecordHelp();                     // an interrupted operation's record cannot be read
// text, then the help on a line of its own when there is one.
std::string withHelp(std::string text, std::string_view help);

// Started from the system's temporary folder, as from a zip opened without
// unpacking: backups would be lost there, so nothing is written.
std::string temporaryFolderText();

// "\n\n파일을 사용 중인 프로그램: ..." when Windows named any; else empty.
std::string holdersNote(const std::vector<std::string>& programs);

// A folder refused writes to a program without administrator rights.
std::string restartOfferText(std::string_view folder);
inline constexpr char kRestartOfferCaption[] = "관리자 권한 필요";
// The player said no, or the restart did not happen.
std::string notRestartedText(std::string_view folder);
// The folder refused writes although the installer runs as administrator.
std::string deniedAsAdministratorText(std::string_view folder);
// Refusals that administrator rights cannot help, after the system's text.
std::string_view heldFolderHelp();      // another program holds the files
std::string_view writeProtectedHelp();  // a write-protected card or stick

// The copy running as administrator cannot see the target it was given: on a
// standard account it runs as another user, without that user's mapped drives.
std::string targetMissingAsAdministratorText(std::string_view target);

// An install ("설치") or restore ("복구") not started because the player did
// not undo an interrupted operation first.
std::string interruptedRefusalText(std::string_view operation);
// Under the status while an interrupted operation's record waits: what the
// next install, restore or remove does instead of its own work.
std::string_view recordWaitsText();
std::string_view unreadableRecordWaitsText();

// After a success whose own leftovers could not all be removed: what was
// left and that the next start clears it; empty when nothing was left.
std::string leftBehindNote(const std::vector<std::string>& left);
// After a remove: the marker files kept because someone else changed them
// (a few by name, the rest counted); empty when none were.
std::string keptFilesNote(const std::vector<std::string>& kept);
// A remove refused because the target holds nothing of this mod: the marker
// files left there are someone else's (a few by name); empty when none are.
std::string onlyChangedFilesNote(const std::vector<std::string>& kept);
// After a remove that took the mod folder away. The launch option naming it
// should go too when the launcher's arguments still hold it: the player is
// told to take it out, unless the window offers to do so itself.
enum class ModFolderOptionNote { None, TakeItOut };
std::string modFolderRemovedNote(std::string_view modName, ModFolderOptionNote option);
// The player kept -mod <name> when the window offered to take it out.
std::string optionLeftAfterRemoveText(std::string_view launcher, std::string_view modName);

// The folder named holds this mod's folder, which the field now names;
// boxCleared when the first-install box was ticked and is now cleared.
std::string modFolderNamedText(std::string_view modFolder, bool boxCleared);
// After it, when a press found it: the next press does the operation there.
std::string pressAgainText(std::string_view operation);
// A success into a target the game does not load, said again after the result.
std::string_view gameWillNotLoadText();

// The status before the reason when a finished operation's leftovers could
// not be cleared at start.
std::string_view finishedLeftoversText();

// A job of the window threw (the standard library's own failure, such as no
// memory left): the Korean sentence, then what it threw.
std::string unexpectedFailureText(std::string_view what);

// The window could not be made; the system's text of why.
std::string startFailureText(const Error& err);

// Arguments that were not understood at start.
std::string rejectedArgumentsText(const std::vector<std::string>& rejected);

}  // namespace qm::shell
