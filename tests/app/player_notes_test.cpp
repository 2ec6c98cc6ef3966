// The Korean texts the window adds after an outcome: what the player needs to know and to do.
#include <gtest/gtest.h>

#include <thread>
#include "app/player_notes.h"
#include "core/refusal.h"

namespace qm::shell {
namespace {

// After a success whose own leftovers stayed: what was left, a few by name,
// and that the next start clears them.
TEST(LeftBehindNote, NamesAFewAndCountsTheRest) {
    EXPECT_EQ(leftBehindNote({}), "");
    EXPECT_EQ(leftBehindNote({"C:\\a.json.tlv_installer_old", "C:\\OPERATION_IN_PROGRESS.json"}),
              "\n\n다른 프로그램이 사용 중이라 설치기가 만든 파일 2개를 지우지 못했습니다:\nC:\\a.json.tlv_installer_old\n"
              "C:\\OPERATION_IN_PROGRESS.json\n다음에 설치기를 시작할 때 정리합니다.");
    const std::vector<std::string> many(7, "x");
    EXPECT_EQ(leftBehindNote(many), "\n\n다른 프로그램이 사용 중이라 설치기가 만든 파일 7개를 지우지 못했습니다:\nx\nx\nx\nx\nx\n"
                                    "... 외 2개\n다음에 설치기를 시작할 때 정리합니다.");
}

TEST(PlayerNotes, TextsNameWhatThePlayerNeeds) {
    EXPECT_EQ(holdersNote({}), "");
    EXPECT_EQ(holdersNote({"Diablo II: Resurrected", "메모장"}),
              "\n\n파일을 사용 중인 프로그램: Diablo II: Resurrected, 메모장");
    EXPECT_EQ(confirmationNotes({}), "");
    const std::string all = confirmationNotes({"", true, "Vortex", true, "D:\\Games"});
    EXPECT_EQ(all.rfind("\n\n※ ", 0), 0u);
    EXPECT_NE(all.find("(Vortex)"), std::string::npos);
    EXPECT_NE(all.find("게임(D2R.exe)이 실행 중입니다"), std::string::npos);
    EXPECT_NE(all.find("\n\n※ 게임은 게임 폴더 안의 mods 폴더에 있는 모드만 읽습니다. 고른 폴더(D:\\Games)는"), std::string::npos)
        << all;

    const std::string folder = "C:\\Program Files (x86)\\Diablo II Resurrected\\mods";
    const std::string offer = restartOfferText(folder);
    EXPECT_NE(offer.find("\n" + folder + "\n"), std::string::npos) << offer;
    EXPECT_NE(offer.find("관리자 권한으로 설치기를 다시 시작할까요?"), std::string::npos) << offer;
    EXPECT_NE(notRestartedText(folder).find(folder), std::string::npos);
    EXPECT_NE(deniedAsAdministratorText(folder).find(folder), std::string::npos);
}

// Every refusal of the target text, the held lock and the missing payload
// get a Korean line on what to do; other errors get none. The help follows
// the refusal the logic names, never the text.
TEST(PlayerNotes, HelpAfterTheErrorsAFirstTimerMeets) {
    struct Case {
        Refusal reason;
        std::string (*help)(const Error&);
        const char* says;  // part of the help; empty: no help at all
    } cases[] = {
        {Refusal::TargetEmpty, targetHelp, "[찾기]를 눌러 대상 폴더를 고르세요."},
        {Refusal::ModFolderExists, targetHelp, "[모드폴더 없음] 체크를 끄고 mods\\Talvrin 폴더를 고른 뒤"},
        {Refusal::GameDataFolder, targetHelp, "게임 자체의 Data 폴더에는 설치할 수 없습니다."},
        {Refusal::MpqWithoutData, targetHelp, ".mpq 폴더 안에 data 폴더가 없습니다."},
        {Refusal::NoMpq, targetHelp, "이 폴더에는 모드(.mpq 폴더)가 없습니다. 처음 설치라면 게임의 mods 폴더를"},
        {Refusal::SeveralMpq, targetHelp, "설치할 .mpq 폴더 하나를 직접 고르세요."},
        {Refusal::None, targetHelp, "대상 폴더가 있는지 확인하고"},
        {Refusal::TargetInUse, lockHelp, "다른 설치기가 같은 대상 폴더에서 작업 중입니다."},
        {Refusal::None, lockHelp, ""},
        {Refusal::PayloadIncomplete, payloadHelp, "zip 파일을 한 폴더에 모두 풀고"},
        {Refusal::SourceChanged, payloadHelp, ""},
        {Refusal::None, payloadHelp, ""},
    };
    for (const Case& c : cases) {
        // Wrapped as a caller would: the reason is found through the wrapping.
        const Error err = errorf("outer: %w", refused(c.reason, "some text"));
        const std::string help = c.help(c.reason == Refusal::None ? Error::make("Access is denied.") : err);
        if (std::string_view(c.says).empty()) {
            EXPECT_EQ(help, "") << static_cast<int>(c.reason);
        } else {
            EXPECT_NE(help.find(c.says), std::string::npos) << static_cast<int>(c.reason) << " -> " << help;
            EXPECT_EQ(help.find('\n'), std::string::npos) << static_cast<int>(c.reason);  // one line after the error
        }
    }
}

}  // namespace
}  // namespace qm::shell
