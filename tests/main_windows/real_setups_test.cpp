// The Windows pieces behind the real-setup warnings: the running game, the
// programs that hold a file, and the texts the window adds.
#include <gtest/gtest.h>

#include "main_windows/game_process.h"
#include "main_windows/player_notes.h"
#include "support/temp_dir.h"

namespace qm::shell {
namespace {

// The test starts no process itself, so it holds only while a process named shell_tests.exe, in
// whatever letter case, already runs in this session. The second name must belong to no running
// program.
TEST(GameProcess, FindsARunningProcessByNameInAnyLetterCase) {
    EXPECT_TRUE(processRunningInSession(L"SHELL_TESTS.EXE"));
    EXPECT_FALSE(processRunningInSession(L"no_such_program_qm.exe"));
}

TEST(GameProcess, AFileNobodyHoldsHasNoHolders) {
    test::TempDir dir;
    test::writeFile(dir / "free.txt", "x");
    // The second path is never created: a file that does not exist must add no holder to the
    // answer for the list.
    EXPECT_TRUE(programsHolding({dir / "free.txt", dir / "missing.txt"}).empty());
    // Windows numbers a sharing violation 32 and a lock violation 33. These errors and the one
    // with code 5 share the kind AccessDenied, so the code has to decide: 5, plain access denied,
    // gives false.
    EXPECT_TRUE(isHeldByAnotherProgram(Error::system(ErrorKind::AccessDenied, "sharing violation", 32)));
    // The code must still be found once %w has wrapped the error in another message.
    EXPECT_TRUE(isHeldByAnotherProgram(errorf("install failed: %w", Error::system(ErrorKind::AccessDenied, "lock", 33))));
    EXPECT_FALSE(isHeldByAnotherProgram(Error::system(ErrorKind::AccessDenied, "Access denied.", 5)));
    EXPECT_FALSE(isHeldByAnotherProgram(Error()));
}

TEST(PlayerNotes, TextsNameWhatThePlayerNeeds) {
    EXPECT_EQ(holdersNote({}), "");
    EXPECT_EQ(holdersNote({"Diablo II: Resurrected", "메모장"}),
              "\n\n파일을 사용 중인 프로그램: Diablo II: Resurrected, 메모장");
    EXPECT_EQ(confirmationNotes({}), "");
    const std::string all = confirmationNotes({"", true, "Vortex", true, "D:\\Games"});
    // A backward search from position 0 can match only at the start, so this checks that the notes
    // open with a blank line and the mark.
    EXPECT_EQ(all.rfind("\n\n※ ", 0), 0u);
    EXPECT_NE(all.find("(Vortex)"), std::string::npos);
    EXPECT_NE(all.find("게임(D2R.exe)이 실행 중입니다"), std::string::npos);
    EXPECT_NE(all.find("\n\n※ 게임은 게임 폴더 안의 mods 폴더에 있는 모드만 읽습니다. 고른 폴더(D:\\Games)는"), std::string::npos)
        << all;

    const std::string folder = "C:\\Program Files (x86)\\Diablo II Resurrected\\mods";
    const std::string offer = restartOfferText(folder);
    // The line breaks on both sides are part of the match: the folder must stand on a line of its
    // own.
    EXPECT_NE(offer.find("\n" + folder + "\n"), std::string::npos) << offer;
    EXPECT_NE(offer.find("관리자 권한으로 설치기를 다시 시작할까요?"), std::string::npos) << offer;
    EXPECT_NE(notRestartedText(folder).find(folder), std::string::npos);
    EXPECT_NE(deniedAsAdministratorText(folder).find(folder), std::string::npos);
}

// Every refusal of the target text, the held lock and the missing payload
// get a Korean line on what to do; other errors get none.
TEST(PlayerNotes, HelpAfterTheErrorsAFirstTimerMeets) {
    struct Case {
        const char* error;
        std::string (*help)(const Error&);
        const char* says;  // part of the help; empty: no help at all
    } cases[] = {
        {"target folder is empty", targetHelp, "[찾기]를 눌러 대상 폴더를 고르세요."},
        {"Talvrin folder already exists; use normal target mode", targetHelp,
         "[모드폴더 없음] 체크를 끄고 mods\\Talvrin 폴더를 고른 뒤"},
        {"selected data folder is not under .mpq", targetHelp, "게임 자체의 Data 폴더에는 설치할 수 없습니다."},
        {"selected .mpq has no data folder", targetHelp, ".mpq 폴더 안에 data 폴더가 없습니다."},
        {"resolved .mpq has no data folder", targetHelp, ".mpq 폴더 안에 data 폴더가 없습니다."},
        {"no .mpq folder found", targetHelp, "이 폴더에는 모드(.mpq 폴더)가 없습니다. 처음 설치라면 게임의 mods 폴더를"},
        {"multiple .mpq folders found; select one directly", targetHelp, "설치할 .mpq 폴더 하나를 직접 고르세요."},
        {"The system cannot find the path specified.", targetHelp, "대상 폴더가 있는지 확인하고"},
        {"another installer is using the same target", lockHelp, "다른 설치기가 같은 대상 폴더에서 작업 중입니다."},
        {"Access is denied.", lockHelp, ""},
        {"EXE beside data folder is missing", payloadHelp, "zip 파일을 한 폴더에 모두 풀고"},
        {"required source missing: data/hd/overlays/common/shrine_armor.json", payloadHelp, "exe 옆에 data 폴더가"},
        {"invalid/empty source: data/hd/overlays/common/shrine_armor.json", payloadHelp, ""},
    };
    for (const Case& c : cases) {
        // The error is made from its text alone, with no system code given, so the wording in the
        // table is what tells one row from another.
        const std::string help = c.help(Error::make(c.error));
        // An empty part is found at position 0 of every text, so the search below would pass for
        // any help. A row that wants none is compared with the empty text instead.
        if (std::string_view(c.says).empty()) {
            EXPECT_EQ(help, "") << c.error;
        } else {
            EXPECT_NE(help.find(c.says), std::string::npos) << c.error << " -> " << help;
            EXPECT_EQ(help.find('\n'), std::string::npos) << c.error;  // one line after the error
        }
    }
}

}  // namespace
}  // namespace qm::shell
