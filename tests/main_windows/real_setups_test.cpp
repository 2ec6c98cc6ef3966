// The Windows pieces behind the real-setup warnings: the running game, the
// programs that hold a file, and the texts the window adds.
#include <gtest/gtest.h>

#include "main_windows/game_process.h"
#include "main_windows/player_notes.h"
#include "support/temp_dir.h"

namespace qm::shell {
namespace {

TEST(GameProcess, FindsARunningProcessByNameInAnyLetterCase) {
    EXPECT_TRUE(processRunningInSession(L"SHELL_TESTS.EXE"));
    EXPECT_FALSE(processRunningInSession(L"no_such_program_qm.exe"));
}

TEST(GameProcess, AFileNobodyHoldsHasNoHolders) {
    test::TempDir dir;
    test::writeFile(dir / "free.txt", "x");
    EXPECT_TRUE(programsHolding({dir / "free.txt", dir / "missing.txt"}).empty());
    EXPECT_TRUE(isHeldByAnotherProgram(Error::system(ErrorKind::AccessDenied, "sharing violation", 32)));
    EXPECT_TRUE(isHeldByAnotherProgram(errorf("install failed: %w", Error::system(ErrorKind::AccessDenied, "lock", 33))));
    EXPECT_FALSE(isHeldByAnotherProgram(Error::system(ErrorKind::AccessDenied, "Access denied.", 5)));
    EXPECT_FALSE(isHeldByAnotherProgram(Error()));
}

TEST(PlayerNotes, TextsNameWhatThePlayerNeeds) {
    EXPECT_EQ(holdersNote({}), "");
    EXPECT_EQ(holdersNote({"Diablo II: Resurrected", "메모장"}),
              "\n\n파일을 사용 중인 프로그램: Diablo II: Resurrected, 메모장");
    EXPECT_EQ(confirmationNotes({}), "");
    const std::string all = confirmationNotes({"", true, "Vortex", true});
    EXPECT_EQ(all.rfind("\n\n※ ", 0), 0u);
    EXPECT_NE(all.find("(Vortex)"), std::string::npos);
    EXPECT_NE(all.find("게임(D2R.exe)이 실행 중입니다"), std::string::npos);

    const std::string folder = "C:\\Program Files (x86)\\Diablo II Resurrected\\mods";
    const std::string offer = restartOfferText(folder);
    EXPECT_NE(offer.find("\n" + folder + "\n"), std::string::npos) << offer;
    EXPECT_NE(offer.find("관리자 권한으로 설치기를 다시 시작할까요?"), std::string::npos) << offer;
    EXPECT_NE(notRestartedText(folder).find(folder), std::string::npos);
    EXPECT_NE(deniedAsAdministratorText(folder).find(folder), std::string::npos);
}

}  // namespace
}  // namespace qm::shell
