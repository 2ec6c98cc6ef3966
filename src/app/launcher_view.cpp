#include "app/launcher_view.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

#include "app/candidate_paths.h"
#include "base/path_lexical.h"
#include "base/text.h"
#include "core/files/held_path.h"
#include "core/files/paths.h"
#include "core/game/steam_settings.h"
#include "platform/platform.h"

namespace qm::shell {

namespace {

// The arguments a settings text holds, and whether an edit of it would succeed.
void takeSettings(LauncherView& view, std::string_view text) {
    const LauncherDescription& launcher = launcherOf(view.kind);
    view.settingsFound = true;
    view.arguments = launcher.ArgumentsIn(text).value_or("");
    view.settingsRead = launcher.SettingsWith(text, argumentsWithMod(view.arguments, view.modName)).ok();
}

// Accounts looked at per Steam root.
constexpr size_t kMostSteamAccounts = 64;

// The accounts' settings files of a Steam root, in name order.
std::vector<std::string> steamAccountFiles(const std::string& root) {
    std::vector<std::string> out;
    const std::string userdata = joinPath(root, "userdata", PathStyle::Windows);
    auto entries = os::listDir(userdata);
    if (!entries.ok()) return out;
    std::sort(entries.value().begin(), entries.value().end(),
              [](const os::DirEntry& a, const os::DirEntry& b) { return a.name < b.name; });
    for (const os::DirEntry& e : entries.value()) {
        if (out.size() == kMostSteamAccounts) break;
        if (!e.isDir || e.isReparse) continue;
        out.push_back(joinPath({userdata, e.name, "config", "localconfig.vdf"}, PathStyle::Windows));
    }
    return out;
}

// The account Steam marks as the last to sign in on a root, with the path
// of its settings; nothing when none is marked.
std::optional<std::pair<SteamLogin, std::string>> mostRecentAccount(const std::string& root) {
    auto text = readWholeFile(joinPath({root, "config", "loginusers.vdf"}, PathStyle::Windows),
                              launcherOf(Launcher::Steam).SettingsLimit);
    if (!text.ok()) return std::nullopt;
    std::optional<SteamLogin> login = mostRecentSteamLogin(text.value());
    if (!login || steamFolderName(login->AccountId).empty()) return std::nullopt;
    std::string file = joinPath({root, "userdata", login->AccountId, "config", "localconfig.vdf"}, PathStyle::Windows);
    return std::pair{std::move(*login), std::move(file)};
}

// The account that counts: the one Steam marks as the last to sign in (on a
// shared PC the one that plays), else one whose arguments already load this
// mod, else the first that played the game, else the first. Each root is
// read once, and only the best account so far is kept in memory.
void readSteam(LauncherView& view, const SessionSystem& system) {
    std::vector<std::string> roots;
    std::set<std::string> seen;
    const auto addRoot = [&](const std::string& root) {
        if (seen.insert(lowerText(root)).second) roots.push_back(root);
    };
    if (system.steamRoots) {
        for (const std::string& root : system.steamRoots()) addRoot(root);
    }
    // The library holding the game may be a root of its own.
    const std::string lower = lowerText(view.gameFolder);
    const size_t at = lower.find("\\steamapps\\common\\");
    if (at != std::string::npos) addRoot(view.gameFolder.substr(0, at));
    std::string chosenFile, chosenText, chosenRoot;
    int rank = 0;  // 4 the last to sign in, 3 this mod there, 2 played, 1 any
    for (const std::string& root : roots) {
        if (auto recent = mostRecentAccount(root)) {
            auto text = readHeldInItsFolder(recent->second, launcherOf(Launcher::Steam).SettingsLimit);
            if (text.ok()) {
                rank = 4;
                chosenFile = recent->second;
                chosenText = std::move(text.value());
                chosenRoot = root;
                view.steamAccount = recent->first.Name.empty() ? recent->first.AccountId : recent->first.Name;
                break;
            }
        }
        for (const std::string& file : steamAccountFiles(root)) {
            auto text = readHeldInItsFolder(file, launcherOf(Launcher::Steam).SettingsLimit);
            if (!text.ok()) continue;
            const std::optional<std::string> options = steamLaunchOptions(text.value());
            int r = 1;
            if (steamHasGame(text.value())) r = 2;
            if (options && modOptionIn(*options, view.modName).State == ModOptionState::Present) r = 3;
            if (r <= rank || rank == 4) continue;
            rank = r;
            chosenFile = file;
            chosenText = std::move(text.value());
            chosenRoot = root;
            if (rank == 3) break;
        }
        if (rank == 3) break;
    }
    // Steam is started from its own root, found whether or not an account's
    // settings were read; a library root of the game holds no steam.exe.
    std::vector<std::string> starters = roots;
    if (rank > 0) starters.insert(starters.begin(), chosenRoot);
    for (const std::string& root : starters) {
        auto exe = os::stat(joinPath(root, "steam.exe", PathStyle::Windows));
        if (exe.ok() && !exe.value().isDir) {
            view.steamRoot = root;
            break;
        }
    }
    if (rank == 0) return;
    view.settingsFile = chosenFile;
    takeSettings(view, chosenText);
}

void readBattleNet(LauncherView& view, const SessionSystem& system) {
    if (system.appData.empty()) return;
    view.settingsFile = joinPath({system.appData, "Battle.net", "Battle.net.config"}, PathStyle::Windows);
    // Read as the change reads it, so that the view and the button agree.
    auto text = readHeldInItsFolder(view.settingsFile, launcherOf(Launcher::BattleNet).SettingsLimit);
    if (!text.ok()) {
        // There, but not to be read or changed (a link, a folder, too large): said as such.
        if (!text.error().isNotFound()) view.settingsRefusal = text.error().message();
        return;
    }
    takeSettings(view, text.value());
}

}  // namespace

LauncherView gameOfDataRoot(std::string_view named) {
    LauncherView view;
    // Long: a short spelling (STEAMA~1) would hide the Steam library's folders.
    const std::string dataRoot = longWhenShort(named);
    const std::string mpq = parentPath(dataRoot, PathStyle::Windows);
    const std::string modFolder = parentPath(mpq, PathStyle::Windows);
    const std::string mods = parentPath(modFolder, PathStyle::Windows);
    if (lowerText(lastElement(dataRoot)) != "data" || lowerText(lastElement(mods)) != "mods" || mods == modFolder) return view;
    view.modName = lastElement(modFolder);
    view.gameFolder = parentPath(mods, PathStyle::Windows);
    view.inGame = !view.modName.empty() && !view.gameFolder.empty() && view.gameFolder != "." && view.gameFolder != mods;
    view.kind = lowerText(view.gameFolder).find("\\steamapps\\common\\") != std::string::npos ? Launcher::Steam
                                                                                              : Launcher::BattleNet;
    return view;
}

LauncherView readLauncherView(std::string_view dataRoot, const SessionSystem& system) {
    LauncherView view = gameOfDataRoot(dataRoot);
    if (!view.inGame) return view;
    auto exe = os::stat(joinPath(view.gameFolder, "D2R.exe", PathStyle::Windows));
    if (!exe.ok() || exe.value().isDir) {
        view.inGame = false;
        return view;
    }
    // Where each launcher keeps its settings file is the window's to find.
    switch (view.kind) {
        case Launcher::Steam: readSteam(view, system); break;
        case Launcher::BattleNet: readBattleNet(view, system); break;
    }
    view.option = modOptionIn(view.arguments, view.modName);
    return view;
}

std::string_view launcherName(Launcher launcher) { return launcherOf(launcher).Name; }

namespace {

// What the settings say of -mod, and where the window offers to change it.
std::string launchOptionState(const LauncherView& view, bool offered) {
    const std::string_view launcher = launcherName(view.kind);
    switch (view.option.State) {
        case ModOptionState::Present:
            return formatf("%s 실행 옵션에 -mod %s 옵션이 있습니다.", launcher, view.modName);
        case ModOptionState::Other:
            return formatf("%s 실행 옵션의 -mod %s 옵션 때문에 게임이 다른 모드를 읽습니다.", launcher, view.option.OtherName) +
                   (offered ? " [실행 옵션 넣기]로 바꿀 수 있습니다." : "");
        case ModOptionState::None: break;
    }
    return formatf("%s 실행 옵션에 -mod %s 옵션이 없어 게임이 이 모드를 읽지 않습니다.", launcher, view.modName) +
           (offered ? " [실행 옵션 넣기]로 넣을 수 있습니다." : "");
}

}  // namespace

std::string launchOptionLine(const LauncherView& view, bool offered) {
    if (!view.inGame) return {};
    std::string line = launchOptionState(view, offered && view.settingsRead);
    if (!view.steamAccount.empty()) line += formatf(" Steam 계정 %s의 설정입니다.", view.steamAccount);
    return line;
}

bool steamWouldExpand(std::string_view modName) { return modName.find('%') != std::string_view::npos; }

LauncherBlock launcherBlock(const LauncherView& view, bool aboveThePlayer, bool underWine) {
    if (aboveThePlayer) return LauncherBlock::AboveThePlayer;
    if (launcherOutsideThisPrefix(view, underWine)) return LauncherBlock::OutsideThisPrefix;
    if (launcherOf(view.kind).ExpandsPercent && steamWouldExpand(view.modName)) return LauncherBlock::NameSteamExpands;
    return LauncherBlock::None;
}

namespace {

// Which of the two lies outside this prefix: the game, else the launcher's settings.
bool gameOutsideThisPrefix(const LauncherView& view) { return !insideThisPrefix(view.gameFolder); }

}  // namespace

std::string launcherActionRefusal(const LauncherView& view, LauncherAction action, bool aboveThePlayer, bool underWine) {
    const bool play = action == LauncherAction::Play;
    const LauncherBlock block = launcherBlock(view, aboveThePlayer, underWine);
    if (block == LauncherBlock::AboveThePlayer) {
        return play ? "관리자 권한으로 실행 중인 설치기에서 시작하면 게임과 Steam도 관리자 권한으로 실행되므로 시작하지 않습니다. "
                      "설치기를 닫고 관리자 권한 없이 다시 실행한 뒤 누르세요."
                    : "관리자 권한으로 실행 중인 설치기는 다른 프로그램의 설정 파일을 바꾸지 않습니다. 설치기를 닫고 관리자 권한 없이 "
                      "다시 실행한 뒤 누르세요.";
    }
    if (block == LauncherBlock::OutsideThisPrefix) {
        const std::string_view launcher = launcherName(view.kind);
        if (gameOutsideThisPrefix(view)) {
            return play ? std::string("이 게임은 Linux의 Steam 라이브러리나 다른 Wine 접두사(prefix)에 있어, 여기서 실행하면 다른 "
                                      "환경에서 실행되고 저장 파일도 다른 곳에 생기므로 실행하지 않습니다.")
                        : formatf("이 게임은 이 Wine 접두사(prefix)의 C: 드라이브 밖에 있어 이 접두사의 %s 설정을 바꿔도 게임이 그 "
                                  "옵션으로 실행되는지 알 수 없으므로 바꾸지 않습니다.",
                                  launcher);
        }
        return play ? formatf("이 게임의 %s 설정 파일은 이 Wine 접두사(prefix) 밖에 있어 이 접두사의 %s이(가) 게임을 실행하는지 알 "
                              "수 없으므로 실행하지 않습니다.",
                              launcher, launcher)
                    : formatf("이 %s 설정 파일은 이 Wine 접두사(prefix) 밖에 있어 %s이(가) 실행 중인지 알 수 없으므로 바꾸지 "
                              "않습니다.",
                              launcher, launcher);
    }
    if (block == LauncherBlock::NameSteamExpands) {
        return formatf("모드 폴더 이름(%s)에 %%가 있어 Steam이 그 부분을 다른 값으로 바꿔 읽으므로 %s. 모드 폴더 이름에서 %%를 뺀 뒤 "
                       "다시 설치하세요.",
                       view.modName, play ? "실행하지 않습니다" : "실행 옵션을 바꾸지 않습니다");
    }
    return {};
}

std::string launcherButtonsOffLine(const LauncherView& view, bool aboveThePlayer, bool underWine, bool inTemporaryFolder,
                                   bool optionWanted) {
    const std::string_view buttons = optionWanted ? "[게임 실행]과 [실행 옵션 넣기]를" : "[게임 실행]을";
    const LauncherBlock block = launcherBlock(view, aboveThePlayer, underWine);
    if (block == LauncherBlock::AboveThePlayer) {
        return formatf("관리자 권한으로 실행 중이라 %s 쓸 수 없습니다. 설치기를 닫고 관리자 권한 없이 다시 실행하세요.", buttons);
    }
    if (block == LauncherBlock::OutsideThisPrefix) {
        const std::string_view launcher = launcherName(view.kind);
        const std::string what = gameOutsideThisPrefix(view)
                                     ? formatf("이 게임은 이 Wine 접두사(prefix)의 C: 드라이브 밖에 있어 이 접두사의 %s이(가) "
                                               "실행하는 게임인지",
                                               launcher)
                                     : formatf("이 게임의 %s 설정 파일은 이 Wine 접두사(prefix)의 C: 드라이브 밖에 있어 이 "
                                               "접두사의 %s이(가) 게임을 실행하는지",
                                               launcher, launcher);
        return formatf("%s 알 수 없으므로 %s 쓸 수 없습니다. -mod %s 옵션은 게임을 실행하는 %s에서 직접 넣으세요.", what, buttons,
                       view.modName, launcher);
    }
    if (block == LauncherBlock::NameSteamExpands) {
        return formatf("모드 폴더 이름(%s)에 %%가 있어 Steam이 -mod 옵션을 다르게 읽으므로 %s 쓸 수 없습니다. 모드 폴더 이름에서 "
                       "%%를 뺀 뒤 다시 설치하세요.",
                       view.modName, buttons);
    }
    if (inTemporaryFolder && optionWanted) {
        return "설치기가 임시 폴더에서 실행되어 [실행 옵션 넣기]를 쓸 수 없습니다. zip 파일을 모두 푼 뒤 그 폴더의 "
               "QuillmereInstaller.exe를 실행하세요.";
    }
    return {};
}

std::string playCommandLine(const LauncherView& view, std::string_view program) {
    std::string line = quoteArgument(program);
    // Steam puts the player's launch options on the game's line itself.
    if (launcherOf(view.kind).StartsTheGame) {
        return line + " -applaunch " + std::string(kSteamAppId) + " -mod " + quoteArgument(view.modName);
    }
    // D2R.exe started here gets what Battle.net would give it, its extra
    // arguments, with this mod's -mod once; each argument as the status read it.
    for (const ArgumentToken& a : splitArguments(argumentsWithMod(view.arguments, view.modName))) {
        line += " " + quoteArgument(a.Value);
    }
    return line;
}

bool insideThisPrefix(std::string_view path) {
    return path.size() >= 3 && (path[0] == 'C' || path[0] == 'c') && path[1] == ':' && path[2] == '\\';
}

// A program started from here runs in this prefix, and sees only its
// processes. A game elsewhere (a Linux Steam library, another prefix's
// drive_c reached through Z:, a drive letter mapped to a Linux folder) is
// started by the launcher of whichever prefix installed it, often another
// one (Steam's Proton prefix for the game, Lutris's, a bottle), and its
// saves are there: this prefix's Battle.net settings say nothing of it.
// Settings outside this prefix belong to a launcher this window can
// neither start nor see running.
bool launcherOutsideThisPrefix(const LauncherView& view, bool underWine) {
    if (!underWine) return false;
    return !insideThisPrefix(view.gameFolder) || (!view.settingsFile.empty() && !insideThisPrefix(view.settingsFile));
}

}  // namespace qm::shell
