#pragma once
// The Korean sentences the window adds for real setups: warnings after the
// confirmation text, the hint after a first install's success, the texts of
// a folder that refuses writes and of a command line not understood. Each
// comes after the window's fixed texts, never in place of them.

#include <string>
#include <string_view>
#include <vector>

namespace qm::shell {

struct TargetNotes {
    std::string modInfoWritten;      // the modinfo.json a first install lays out, or empty
    bool modInfoMissing = false;     // normal mode, and the .mpq folder has no modinfo.json
    std::string_view rebuildingTool;  // a mod manager that rebuilds the folder, or empty
    bool gameRunning = false;        // D2R.exe runs in this session
};

// "\n\n※ ..." lines for the confirmation box; empty when nothing applies.
std::string confirmationNotes(const TargetNotes& notes);

// How to start the game with the mod, after a first install's success text.
std::string firstInstallStartHint();

// "\n\n파일을 사용 중인 프로그램: ..." when Windows named any; else empty.
std::string holdersNote(const std::vector<std::string>& programs);

// A folder refused writes to a program without administrator rights.
std::string restartOfferText(std::string_view folder);
inline constexpr char kRestartOfferCaption[] = "관리자 권한 필요";
// The player said no, or the restart did not happen.
std::string notRestartedText(std::string_view folder);
// The folder refused writes although the installer runs as administrator.
std::string deniedAsAdministratorText(std::string_view folder);

// Arguments that were not understood at start.
std::string rejectedArgumentsText(const std::vector<std::string>& rejected);

}  // namespace qm::shell
