#include "main_windows/flows/launcher_flow.h"

#include <windows.h>

#include "app/operation_descriptors.h"
#include "base/path_lexical.h"
#include "base/text.h"
#include "core/game/installer_arguments.h"
#include "core/operations/launcher_settings_change.h"
#include "main_windows/flows/list_workers.h"
#include "main_windows/flows/target_operation.h"
#include "main_windows/flows/window_actions.h"
#include "main_windows/system/game_process.h"
#include "main_windows/window/controls.h"
#include "main_windows/window/shell_constants.h"
#include "main_windows/window/status_line.h"
#include "main_windows/window/ui_state.h"
#include "main_windows/window/window_state.h"
#include "platform/platform.h"
#include "platform/windows_error.h"

namespace qm::shell {

namespace {

constexpr std::string_view kPlayCaption = "게임 실행";
std::string_view optionCaption() { return operationOf(OperationKind::LauncherChange).texts.confirmCaption; }
constexpr std::string_view kTakeOutCaption = "실행 옵션 빼기";

std::string shown(const std::string& arguments) { return arguments.empty() ? "(없음)" : arguments; }

// Under Wine a game or a settings file outside this prefix belongs to
// another one (or to Linux): started or changed from here it would run with
// the wrong prefix, and that launcher cannot be seen running. The buttons
// are off then; a press that comes anyway is refused for the same reason.
bool underWine() { return app().underWine; }

// Where the player puts -mod <name> by hand, in the launcher's own window:
// the window's text about the launcher's screens, so it stays here.
std::string whereToSetText(const LauncherView& view) {
    switch (view.kind) {
        case Launcher::Steam:
            return formatf("Steam에서 게임을 마우스 오른쪽 단추로 누르고 속성 > 일반 > 실행 옵션에 -mod %s 를 넣은 뒤 Steam에서 "
                           "실행하세요.",
                           view.modName);
        case Launcher::BattleNet: break;
    }
    return formatf("게임이 설치된 Wine 접두사(prefix)의 Battle.net에서 게임 설정 > 추가 명령줄 인수에 -mod %s 를 넣은 뒤 그 "
                   "Battle.net에서 실행하세요.",
                   view.modName);
}

// What the settings change tells the window: the copy kept, or why not.
struct LauncherChangeOutcome {
    Error err = {};
    std::string copy = {};  // the settings as they were, kept in backups
};

// The launcher must be closed: a running one writes its own copy back when
// it exits. One outside this prefix cannot be seen at all.
bool refusedWhileLauncherRuns(const LauncherView& view, std::string_view caption) {
    if (launcherOutsideThisPrefix(view, underWine())) {
        msgbox(launcherActionRefusal(view, LauncherAction::SetOption, false, true) + "\n" + whereToSetText(view), caption,
               MB_ICONWARNING);
        return true;
    }
    if (!processRunningInSession(toWide(launcherOf(view.kind).ProcessName).c_str())) return false;
    msgbox(formatf("%s이(가) 실행 중입니다. %s은(는) 끝날 때 자기 설정을 다시 써서 바꾼 내용을 지우므로, 트레이 아이콘까지 완전히 "
                   "종료한 뒤 다시 누르세요. 아무것도 바꾸지 않았습니다.",
                   launcherName(view.kind), launcherName(view.kind)),
           caption, MB_ICONWARNING);
    return true;
}

// What the launcher view itself forbids (an administrator's rights, a
// launcher outside this prefix, a mod name Steam would expand), told in a
// box with this caption; for a launcher elsewhere, with where to set -mod by hand.
bool refused(const LauncherView& view, LauncherAction action, std::string_view caption) {
    std::string why = launcherActionRefusal(view, action, app().aboveThePlayer, underWine());
    if (why.empty()) return false;
    if (launcherBlock(view, app().aboveThePlayer, underWine()) == LauncherBlock::OutsideThisPrefix) {
        why += "\n" + whereToSetText(view);
    }
    msgbox(why, caption, MB_ICONWARNING);
    return true;
}

void startSettingChange(LauncherChange change) {
    windowState().pendingLauncherChange = change;
    startWriting(OperationKind::LauncherChange, [change = std::move(change)] {
        auto copy = ChangeLauncherSettings(app().installerFolder,
                                           {change.view.kind, change.view.settingsFile, change.view.arguments, change.arguments});
        handOver(LauncherChangeOutcome{.err = copy.error(), .copy = copy.valueOr({})}, OperationKind::LauncherChange);
    });
}

Error startProcess(const std::string& program, const std::wstring& commandLine, const std::string& folder) {
    std::wstring line = commandLine;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    const std::wstring app = toWide(program), cwd = toWide(folder);
    if (!CreateProcessW(app.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, cwd.c_str(), &si, &pi)) {
        return os::systemError("CreateProcess", program, GetLastError());
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return Error();
}

}  // namespace

void beginPlay() {
    const LauncherView view = windowState().target.launcher;
    if (!view.inGame) return;
    if (refused(view, LauncherAction::Play, kPlayCaption)) return;
    if (processRunningInSession(kGameProcessName)) {
        msgbox("게임(D2R.exe)이 이미 실행 중입니다. 이 모드와 함께 하려면 게임을 끈 뒤 다시 누르세요.", kPlayCaption,
               MB_ICONWARNING);
        return;
    }
    std::string program = joinPath(view.gameFolder, "D2R.exe", PathStyle::Windows);
    std::string folder = view.gameFolder;
    const bool throughLauncher = launcherOf(view.kind).StartsTheGame;
    if (throughLauncher) {
        folder = view.steamRoot;
        program = view.steamRoot.empty() ? std::string() : joinPath(view.steamRoot, "steam.exe", PathStyle::Windows);
        auto st = program.empty() ? Result<os::FileStatus>{Error::make("no Steam root")} : os::stat(program);
        if (!st.ok() || st.value().isDir) {
            msgbox("Steam 실행 파일(steam.exe)을 찾지 못했습니다. Steam을 열고 게임을 -mod " + view.modName + " 옵션으로 실행하세요.",
                   kPlayCaption, MB_ICONWARNING);
            return;
        }
    }
    if (Error e = startProcess(program, toWide(playCommandLine(view, program)), folder)) {
        report("게임을 실행하지 못했습니다: " + e.message(), kPlayCaption, MB_ICONERROR);
        return;
    }
    showStatus(throughLauncher
                   ? formatf("Steam에 게임을 -mod %s 옵션으로 실행하도록 맡겼습니다.", view.modName)
                   : formatf("게임을 -mod %s 옵션으로 실행했습니다: %s", view.modName, program));
}

void beginLaunchOption() {
    if (refusedInTemporaryFolder(optionCaption())) return;
    const LauncherView view = windowState().target.launcher;
    if (!view.inGame || !view.settingsRead || view.option.State == ModOptionState::Present) return;
    if (refused(view, LauncherAction::SetOption, optionCaption())) return;
    if (refusedWhileLauncherRuns(view, optionCaption())) return;
    const std::string next = argumentsWithMod(view.arguments, view.modName);
    std::string text = formatf(
        "%s 설정 파일의 게임 실행 옵션을 바꿉니다.\n\n파일: %s\n지금: %s\n바꾼 뒤: %s\n\n바꾸기 전에 이 파일을 설치기의 backups "
        "폴더에 복사해 둡니다. 이 값 말고는 아무것도 바꾸지 않습니다.\n바꿀까요?",
        launcherName(view.kind), view.settingsFile, shown(view.arguments), next);
    if (view.option.State == ModOptionState::Other) {
        text += formatf("\n\n※ -mod %s 옵션이 바뀌므로 그 모드는 더 이상 게임이 읽지 않습니다.", view.option.OtherName);
    }
    if (msgbox(text, optionCaption(), MB_YESNO | MB_ICONWARNING) != IDYES) {
        showStatus(operationOf(OperationKind::LauncherChange).texts.cancelledStatus);
        return;
    }
    startSettingChange({.view = view, .arguments = next, .afterRemove = false});
}

bool canOfferTakingModOut(const LauncherView& view) {
    return view.settingsRead && view.option.State == ModOptionState::Present && !app().inTemporaryFolder &&
           !app().aboveThePlayer && !launcherOutsideThisPrefix(view, underWine());
}

bool offerTakingModOut(const LauncherView& view, ModGone why) {
    if (!canOfferTakingModOut(view)) return false;
    const std::string next = argumentsWithoutMod(view.arguments, view.modName);
    const char* because = why == ModGone::FolderRemoved ? "모드 폴더가 지워졌으므로" : "모드 폴더에 이 모드가 더 이상 없으므로";
    const std::string text = formatf(
        "%s 실행 옵션에 아직 -mod %s 옵션이 있습니다. %s 이 옵션을 뺄까요?\n\n파일: %s\n바꾼 뒤: %s\n\n바꾸기 "
        "전에 이 파일을 설치기의 backups 폴더에 복사해 둡니다.",
        launcherName(view.kind), view.modName, because, view.settingsFile, shown(next));
    if (msgbox(text, kTakeOutCaption, MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
    if (refusedWhileLauncherRuns(view, kTakeOutCaption)) return false;
    startSettingChange({.view = view, .arguments = next, .afterRemove = true});
    return true;
}

void onLaunchOptionDone() {
    const OperationDescriptor& op = operationOf(OperationKind::LauncherChange);
    const LauncherChangeOutcome r = takeOutcome<LauncherChangeOutcome>();
    const LauncherChange change = windowState().pendingLauncherChange;
    const std::string_view caption = change.afterRemove ? kTakeOutCaption : op.texts.doneCaption;
    if (r.err) {
        // A put-back that failed too is told by the error itself; a file the
        // launcher wrote meanwhile is its own, kept as it wrote it.
        const bool launcherWrote = r.err.contains("changed by another program meanwhile");
        const bool unchanged = !r.err.contains("back failed too") && !launcherWrote;
        std::string text = std::string(op.texts.failedPrefix) + r.err.message();
        if (unchanged) text += "\n설정 파일은 그대로입니다.";
        if (launcherWrote) {
            text += formatf("\n그사이 %s이(가) 설정 파일을 고쳐 써서, 그 내용을 그대로 두었습니다.", launcherName(change.view.kind));
        }
        report(text, caption, MB_ICONERROR);
    } else {
        report(formatf("%s 실행 옵션을 \"%s\"(으)로 바꿨습니다.\n원래 파일의 사본: %s", launcherName(change.view.kind),
                       change.arguments, r.copy),
               caption, MB_ICONINFORMATION);
    }
    if (change.afterRemove) refreshBackups();
}

}  // namespace qm::shell
