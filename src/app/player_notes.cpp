/*
 * Builds the Korean texts for the player from values the caller has already gathered; nothing here
 * reads the disk or keeps state. Optional notes come back empty when they do not apply, so a
 * caller can append them without asking first, and most of them bring their own leading blank
 * line. The help texts are chosen by the refusal code that refusalOf takes from an error, not by
 * the wording of its message, and withHelp joins such a help to the error's text.
 */
#include "app/player_notes.h"

#include "base/error.h"
#include "base/text.h"
#include "core/refusal.h"

namespace qm::shell {

// The conditions are tested one by one, so several notes can appear together in this fixed order.
// With modInfoMissing and gameRunning set, the result is two paragraphs, each opened by "\n\n",
// ready to follow the confirmation text directly.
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
    // Holds the chosen folder itself, not a flag, so that the sentence can name it.
    if (!notes.firstInstallOutsideMods.empty()) {
        out += formatf(
            "\n\n※ 게임은 게임 폴더 안의 mods 폴더에 있는 모드만 읽습니다. 고른 폴더(%s)는 mods 폴더가 아니므로 "
            "게임이 이 모드를 읽지 않습니다. 게임의 mods 폴더를 고르세요.",
            notes.firstInstallOutsideMods);
    }
    if (notes.notInAGame) {
        out += "\n\n※ 이 폴더는 게임 폴더(D2R.exe가 있는 폴더)의 mods 폴더 안에 있지 않아 게임이 이 모드를 읽지 않습니다.";
    }
    if (notes.gameRunning) {
        out += "\n\n※ 게임(D2R.exe)이 실행 중입니다. 변경 사항은 게임을 다시 시작한 뒤에 적용됩니다.";
    }
    return out;
}

// A view of a literal, valid for the whole program. firstInstallStartHint opens with the same
// line, so a change here shows in both places.
std::string_view startHintLine() { return "게임을 -mod Talvrin 옵션으로 실행해야 모드가 적용됩니다."; }

std::string firstInstallStartHint() {
    return "\n\n" + std::string(startHintLine()) +
           "\n"
           "Battle.net: 게임 설정 > 추가 명령줄 인수에 -mod Talvrin 입력\n"
           "Steam: 속성 > 실행 옵션에 -mod Talvrin 입력";
}

namespace {

// Shared ending of the three cases in targetHelp where the player has to choose a different
// folder: an empty target, the game's own Data folder and a folder without a .mpq.
constexpr char kPickModsFirst[] =
    "처음 설치라면 게임의 mods 폴더를 고르고 [모드폴더 없음]을 체크하세요. 이미 설치했다면 mods\\Talvrin 폴더를 고르세요.";

}  // namespace

// Unlike lockHelp and payloadHelp this never comes back empty: a refusal without a case of its
// own, or an error of another sort, gets the general advice to check the folder and pick again.
std::string targetHelp(const Error& err) {
    switch (refusalOf(err)) {
        case Refusal::TargetEmpty: return std::string("[찾기]를 눌러 대상 폴더를 고르세요. ") + kPickModsFirst;
        case Refusal::ModFolderExists:
            return "이미 이 모드의 폴더가 있습니다. [모드폴더 없음] 체크를 끄고 mods\\Talvrin 폴더를 고른 뒤 다시 누르세요.";
        case Refusal::GameDataFolder: return std::string("게임 자체의 Data 폴더에는 설치할 수 없습니다. ") + kPickModsFirst;
        case Refusal::MpqWithoutData:
            return ".mpq 폴더 안에 data 폴더가 없습니다. 모드의 data 폴더가 들어 있는 .mpq 폴더를 고르세요.";
        case Refusal::NoMpq: return std::string("이 폴더에는 모드(.mpq 폴더)가 없습니다. ") + kPickModsFirst;
        case Refusal::SeveralMpq: return "이 폴더에는 .mpq 폴더가 여러 개 있습니다. 설치할 .mpq 폴더 하나를 직접 고르세요.";
        default: return "대상 폴더가 있는지 확인하고 [찾기]로 다시 고르세요.";
    }
}

std::string lockHelp(const Error& err) {
    // Any other error gives an empty string, which withHelp then leaves out.
    if (refusalOf(err) != Refusal::TargetInUse) return {};
    return "다른 설치기가 같은 대상 폴더에서 작업 중입니다. 그 설치기의 작업이 끝나거나 창을 닫은 뒤에 다시 시도하세요.";
}

std::string unexpectedFailureText(std::string_view what) {
    return "작업 중 예기치 않은 오류가 발생했습니다: " + std::string(what);
}

std::string unreadableRecordHelp() {
    return "중단된 작업의 기록(OPERATION_IN_PROGRESS.json)을 읽을 수 없어 아무것도 바꾸지 않았습니다. 백신 등 다른 "
           "프로그램이 이 파일을 사용 중이면 잠시 뒤에 다시 누르세요. 계속 읽을 수 없으면 설치기 폴더의 이 파일을 다른 "
           "곳으로 옮긴 뒤에 다시 누르세요.";
}

std::string payloadHelp(const Error& err) {
    if (refusalOf(err) != Refusal::PayloadIncomplete) return {};
    return "zip 파일을 한 폴더에 모두 풀고, 풀린 폴더의 QuillmereInstaller.exe를 실행하세요. exe 옆에 data 폴더가 "
           "있어야 합니다.";
}

// text is taken by value and extended in place. With an empty help it comes back unchanged,
// without a trailing newline.
std::string withHelp(std::string text, std::string_view help) {
    if (!help.empty()) text += "\n" + std::string(help);
    return text;
}

std::string temporaryFolderText() {
    return "설치기가 임시 폴더에서 실행되었습니다. zip 파일을 풀지 않고 그 안에서 실행한 것 같습니다.\n"
           "임시 폴더에 남긴 백업은 곧 사라지므로 여기서는 설치와 복구를 하지 않습니다.\n"
           "zip 파일을 보관할 폴더(예: 문서)에 모두 푼 뒤, 그 폴더의 QuillmereInstaller.exe를 실행하세요.";
}

std::string holdersNote(const std::vector<std::string>& programs) {
    // Without this check the heading would appear with no program after it.
    if (programs.empty()) return {};
    return "\n\n파일을 사용 중인 프로그램: " + joinText(programs, ", ");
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

std::string targetMissingAsAdministratorText(std::string_view target) {
    return formatf(
        "관리자 권한으로 실행된 설치기에서 대상 폴더를 찾을 수 없습니다:\n%s\n\n"
        "네트워크 드라이브로 연결한 폴더는 관리자 계정에서 보이지 않을 수 있습니다. 이 PC의 드라이브에 있는 게임 "
        "폴더를 [찾기]로 고르세요.",
        target);
}

// operation is set directly before "하지", so it has to be a noun that takes 하다: "설치" gives "설치하지
// 않았습니다".
std::string interruptedRefusalText(std::string_view operation) {
    return formatf("중단된 작업을 되돌리지 않아 %s하지 않았습니다. 그 작업을 되돌린 뒤에 다시 누르세요.", operation);
}

std::string_view recordWaitsText() {
    return "중단된 작업이 되돌려지지 않은 채 남아 있습니다. [설치], [선택 백업 복구], [제거]를 누르면 먼저 그 작업을 "
           "되돌릴지 묻고, 되돌리기 전에는 시작하지 않습니다.";
}

std::string_view unreadableRecordWaitsText() {
    return "중단된 작업의 기록을 읽을 수 없어 [설치], [선택 백업 복구], [제거]를 시작하지 않습니다.";
}

namespace {

// A box has room for a few names, one per line; the rest are counted.
std::string fewByName(const std::vector<std::string>& names) {
    // Seven names give five lines and then "... 외 2개"; exactly five give no counting line. The
    // size is compared before the subtraction, which is unsigned and would wrap for a shorter
    // list.
    constexpr size_t kNamed = 5;
    std::string list;
    // Each name brings its own newline in front, so the list can follow a heading that ends in a
    // colon.
    for (size_t i = 0; i < names.size() && i < kNamed; ++i) list += "\n" + names[i];
    if (names.size() > kNamed) list += formatf("\n... 외 %d개", static_cast<int>(names.size() - kNamed));
    return list;
}

}  // namespace

std::string leftBehindNote(const std::vector<std::string>& left) {
    if (left.empty()) return {};
    // The number is that of all files left, while fewByName may show fewer of them.
    return "\n\n다른 프로그램이 사용 중이라 설치기가 만든 파일 " + std::to_string(left.size()) +
           "개를 지우지 못했습니다:" + fewByName(left) + "\n다음에 설치기를 시작할 때 정리합니다.";
}

std::string keptFilesNote(const std::vector<std::string>& kept) {
    if (kept.empty()) return {};
    return "\n\n내용이 바뀐 마커 파일 " + std::to_string(kept.size()) +
           "개는 다른 모드나 사용자가 고친 것이라 지우지 않고 그대로 두었습니다:" + fewByName(kept);
}

std::string onlyChangedFilesNote(const std::vector<std::string>& kept) {
    if (kept.empty()) return {};
    // Begins with a space instead of a blank line, because it carries on the paragraph of the
    // refusal before it; keptFilesNote starts a paragraph of its own.
    return " 남아 있는 마커 파일 " + std::to_string(kept.size()) +
           "개는 다른 모드나 사용자가 고친 것이라 이 모드의 파일로 보지 않고 그대로 둡니다:" + fewByName(kept);
}

std::string modFolderRemovedNote(std::string_view modName, ModFolderOptionNote option) {
    std::string text = formatf("\n\n모드 폴더(mods\\%s)가 비어 있어 함께 지웠습니다.", modName);
    // With None the note ends after saying that the folder was removed, and the launch option goes
    // unmentioned.
    if (option == ModFolderOptionNote::TakeItOut) {
        text += formatf(" 이제 게임 실행 옵션에서 -mod %s 옵션을 빼세요.", modName);
    }
    return text;
}

std::string optionLeftAfterRemoveText(std::string_view launcher, std::string_view modName) {
    return formatf("%s 실행 옵션의 -mod %s 옵션을 그대로 두었습니다. 지운 모드 폴더를 게임이 찾지 않도록 게임 실행 옵션에서 빼세요.",
                   launcher, modName);
}

std::string modFolderNamedText(std::string_view modFolder, bool boxCleared) {
    // The two sentences differ only in whether they say that the first-install box was cleared;
    // both end with the folder the target field now names.
    if (!boxCleared) return formatf("고른 폴더 안에 이 모드의 폴더가 있어 대상 폴더를 그 폴더로 바꿨습니다: %s", modFolder);
    return formatf("고른 폴더 안에 이 모드의 폴더가 있어 대상 폴더를 그 폴더로 바꾸고 [모드폴더 없음] 체크를 껐습니다: %s", modFolder);
}

std::string pressAgainText(std::string_view operation) {
    // The noun stands before "합니다" here, so the same rule holds as in interruptedRefusalText.
    return formatf("아무것도 바꾸지 않았습니다. 다시 누르면 그 폴더를 대상으로 %s합니다.", operation);
}

std::string_view gameWillNotLoadText() {
    return "※ 게임은 이 폴더를 읽지 않습니다. 게임 폴더(D2R.exe가 있는 폴더)의 mods 안에 modinfo.json이 있는 모드 폴더에 "
           "설치해야 게임에 나옵니다.";
}

std::string_view finishedLeftoversText() {
    // Ends in a colon and a space because the reason is put right after it.
    return "지난 작업은 끝났지만 남은 파일을 아직 정리하지 못했습니다. 다음에 시작할 때 다시 정리합니다: ";
}

std::string startFailureText(const Error& err) {
    return "설치기 창을 만들 수 없습니다: " + err.message() + "\n잠시 뒤에 설치기를 다시 실행해 보세요.";
}

std::string_view heldFolderHelp() {
    return "다른 프로그램(백신, 게임, 편집기 등)이 이 폴더의 파일을 사용 중입니다. 그 프로그램을 닫거나 잠시 뒤에 다시 "
           "시도하세요.";
}

std::string_view writeProtectedHelp() {
    return "쓰기 방지된 저장 장치입니다. SD 카드나 USB 메모리의 쓰기 방지 스위치를 풀거나 다른 폴더를 고르세요.";
}

std::string rejectedArgumentsText(const std::vector<std::string>& rejected) {
    std::string list;
    // The separator goes in front of every argument but the first, so two arguments read "a b"
    // with no space at either end.
    for (const std::string& a : rejected) list += (list.empty() ? "" : " ") + a;
    return formatf(
        "알 수 없는 명령줄 인수가 있어 무시했습니다: %s\n\n"
        "사용법: QuillmereInstaller.exe [--target 경로] [--first-install]",
        list);
}

}  // namespace qm::shell
