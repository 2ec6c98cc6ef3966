/*
 * Builds the Korean texts shown in message boxes and on the status line from plain values. The
 * functions read no window, file or shared state, so a worker can prepare a text that the window
 * shows later, as the install does with its confirmation notes.
 */
#include "main_windows/player_notes.h"

#include "base/error.h"

namespace qm::shell {

// The notes are independent and keep a fixed order. Each brings its own blank line in front, so
// the caller can append the result without asking whether it is empty: with only gameRunning set,
// exactly one paragraph is added.
std::string confirmationNotes(const TargetNotes& notes) {
    std::string out;
    if (!notes.modInfoWritten.empty()) {
        out += "\n\n※ 게임이 이 모드 폴더를 읽도록 다음 파일도 새로 만듭니다: " + notes.modInfoWritten;
    }
    if (notes.modInfoMissing) {
        out += "\n\n※ 이 .mpq 폴더에는 modinfo.json이 없어 게임이 이 폴더를 읽지 않습니다.";
    }
    if (!notes.rebuildingTool.empty()) {
        out += formatf(
            "\n\n※ 모드 관리 도구(%s)가 실행될 때마다 이 폴더를 지우고 다시 만듭니다. "
            "그 도구를 다시 실행하면 이 모드의 파일이 사라지므로, 그 뒤에 다시 설치해야 합니다.",
            notes.rebuildingTool);
    }
    if (notes.gameRunning) {
        out += "\n\n※ 게임(D2R.exe)이 실행 중입니다. 변경 사항은 게임을 다시 시작한 뒤에 적용됩니다.";
    }
    return out;
}

std::string firstInstallStartHint() {
    return "\n\n게임을 -mod Talvrin 옵션으로 실행해야 모드가 적용됩니다.\n"
           "Battle.net: 게임 설정 → 추가 명령줄 인수에 -mod Talvrin 입력\n"
           "Steam: 속성 → 실행 옵션에 -mod Talvrin 입력";
}

// The empty result lets onInstallDone append this to every error text. Two names, a.exe and b.exe,
// become "a.exe, b.exe".
std::string holdersNote(const std::vector<std::string>& programs) {
    if (programs.empty()) return {};
    std::string list;
    for (const std::string& p : programs) list += (list.empty() ? "" : ", ") + p;
    return "\n\n파일을 사용 중인 프로그램: " + list;
}

std::string restartOfferText(std::string_view folder) {
    return formatf(
        "이 폴더에 파일을 쓸 권한이 없습니다:\n%s\n\n"
        "게임이 Program Files 아래에 설치되어 있으면 보통 관리자 권한이 필요합니다.\n"
        "관리자 권한으로 설치기를 다시 시작할까요?",
        folder);
}

std::string notRestartedText(std::string_view folder) {
    return formatf("관리자 권한이 없어 아무것도 바꾸지 않았습니다. 쓸 수 없는 폴더: %s", folder);
}

std::string deniedAsAdministratorText(std::string_view folder) {
    return formatf(
        "이 폴더에 파일을 쓸 수 없습니다: %s\n"
        "관리자 권한으로도 쓰기가 거부되어 아무것도 바꾸지 않았습니다. 폴더의 읽기 전용 설정이나 보안 프로그램의 "
        "폴더 보호 기능을 확인하세요.",
        folder);
}

std::string rejectedArgumentsText(const std::vector<std::string>& rejected) {
    std::string list;
    // Joined by spaces, as on a command line, with no separator before the first.
    for (const std::string& a : rejected) list += (list.empty() ? "" : " ") + a;
    return formatf(
        "이해하지 못한 명령줄 인수가 있어 무시했습니다: %s\n\n"
        "사용법: QuillmereInstaller.exe [--target 경로] [--first-install]",
        list);
}

}  // namespace qm::shell
