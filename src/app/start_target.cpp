/*
 * Turns the list of found games into a proposed target and a line explaining it. The first game
 * wins; an empty list gives an empty StartTarget.
 */
#include "app/start_target.h"

#include "base/path_lexical.h"
#include "base/text.h"
#include "core/game/target_resolution.h"
#include "core/payload/mod_info.h"

namespace qm::shell {

StartTarget startTargetOf(const std::vector<std::string>& games) {
    if (games.empty()) return {};
    StartTarget out;
    const std::string mods = joinPath(games.front(), "mods", PathStyle::Windows);
    const std::string modFolder = joinPath(mods, kFirstInstallFolder, PathStyle::Windows);
    // Success means the mod folder already resolves as a normal target, so the first-install flag
    // stays false.
    if (ResolveTarget(modFolder, false).ok()) {
        out.text = modFolder;
        out.line = "게임 폴더에서 이 모드의 폴더를 찾아 골랐습니다: " + modFolder;
    } else {
        out.text = mods;
        out.firstInstall = true;
        out.line = "게임 폴더를 찾아 그 mods 폴더를 골랐습니다: " + games.front() +
                   "\n[검사]를 누른 뒤 [설치]를 누르면 이 모드를 처음 설치합니다.";
    }
    // The first game is already chosen, so the rest start at begin() + 1.
    if (games.size() > 1) {
        const std::string others = joinText({games.begin() + 1, games.end()}, ", ");
        out.line += "\n다른 게임 폴더도 찾았습니다: " + others + ". 그 게임에 설치하려면 [찾기]로 고르세요.";
    }
    return out;
}

}  // namespace qm::shell
