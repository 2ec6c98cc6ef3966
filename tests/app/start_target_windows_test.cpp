// What a start with nothing named offers, from the games discovery found.
#include <gtest/gtest.h>

#include "app/start_target.h"
#include "support/temp_dir.h"

namespace qm::shell {
namespace {

// Lays out two game folders in a temporary directory and checks what startTargetOf makes of the
// list it is given: the text to name, the first-install tick and the line that explains the
// choice. The steps share those folders, so this mod's own folder is made last, once the checks
// that need a first install are done.
TEST(StartTarget, TheFirstGameFoundIsNamedAndTheOthersListed) {
    test::TempDir dir;
    const std::string first = dir / "A\\Diablo II Resurrected", second = dir / "B\\Diablo II Resurrected";
    test::makeDirs(first + "\\mods");
    test::makeDirs(second + "\\mods");
    EXPECT_EQ(startTargetOf({}).text, "");

    StartTarget one = startTargetOf({first});
    EXPECT_EQ(one.text, first + "\\mods");
    EXPECT_TRUE(one.firstInstall);
    EXPECT_EQ(one.line, "게임 폴더를 찾아 그 mods 폴더를 골랐습니다: " + first +
                            "\n[검사]를 누른 뒤 [설치]를 누르면 이 모드를 처음 설치합니다.");

    StartTarget two = startTargetOf({first, second});
    EXPECT_EQ(two.text, first + "\\mods");
    // The second game only adds to the line; the choice and its own sentences stay as with one
    // game.
    EXPECT_EQ(two.line, one.line + "\n다른 게임 폴더도 찾았습니다: " + second + ". 그 게임에 설치하려면 [찾기]로 고르세요.");

    // This mod's folder there: named itself, the box off.
    test::makeDirs(first + "\\mods\\Talvrin\\Talvrin.mpq\\data");
    StartTarget installed = startTargetOf({first});
    EXPECT_EQ(installed.text, first + "\\mods\\Talvrin");
    EXPECT_FALSE(installed.firstInstall);
    EXPECT_EQ(installed.line, "게임 폴더에서 이 모드의 폴더를 찾아 골랐습니다: " + first + "\\mods\\Talvrin");
}

}  // namespace
}  // namespace qm::shell
