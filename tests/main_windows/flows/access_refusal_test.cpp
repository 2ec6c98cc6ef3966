// The error box of a refusal that no restart as administrator can help, and
// the note after a success that left files behind.
#include <gtest/gtest.h>

#include <windows.h>

#include "app/player_notes.h"
#include "main_windows/flows/access_check.h"
#include "main_windows/flows/access_refusal.h"
#include "platform/wide.h"
#include "support/temp_dir.h"

namespace qm::shell {
namespace {

TEST(AccessRefusal, RefusalsNoRestartHelpsSayWhatThePlayerCanDo) {
    struct Case {
        AccessVerdict verdict;
        const char* detail;
        std::string report;
    } cases[] = {
        {AccessVerdict::Held, "open D:\\Games\\x: The process cannot access the file because it is being used by another process.",
         "설치 실패: open D:\\Games\\x: The process cannot access the file because it is being used by another process.\n"
         "다른 프로그램(백신, 게임, 편집기 등)이 이 폴더의 파일을 사용 중입니다. 그 프로그램을 닫거나 잠시 뒤에 다시 시도하세요."},
        {AccessVerdict::WriteProtected, "open E:\\x: The media is write protected.",
         "설치 실패: open E:\\x: The media is write protected.\n"
         "쓰기 방지된 저장 장치입니다. SD 카드나 USB 메모리의 쓰기 방지 스위치를 풀거나 다른 폴더를 고르세요."},
        {AccessVerdict::DeniedAsAdministrator, "open C:\\x: Access denied.",
         "설치 실패: 이 폴더에 파일을 쓸 수 없습니다: C:\\Games\n관리자 권한으로도 쓰기가 거부되어 아무것도 바꾸지 않았습니다. "
         "폴더의 읽기 전용 설정이나 보안 프로그램의 폴더 보호 기능을 확인하세요."},
    };
    for (const Case& c : cases) {
        AccessRefusal refusal;
        refusal.verdict = c.verdict;
        refusal.folder = "C:\\Games";
        refusal.detail = c.detail;
        EXPECT_EQ(refusalReport(refusal, "설치 실패: "), c.report);
    }
}

// The restarted copy starts in another working folder: it gets the full path
// this copy resolved, never the text as typed.
TEST(AccessRefusal, TheRestartAsAdministratorNamesTheTargetByItsFullPath) {
    test::TempDir dir;
    test::makeDirs(dir / "game/mods");
    wchar_t before[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, before), 0u);
    ASSERT_TRUE(SetCurrentDirectoryW(os::widen(dir / "game/mods").c_str()));
    const InstallerArguments here = relaunchArguments(" . ", true);
    const InstallerArguments up = relaunchArguments("..\\mods", false);
    const InstallerArguments none = relaunchArguments("", false);
    SetCurrentDirectoryW(before);
    EXPECT_EQ(here.Target, dir / "game\\mods");
    EXPECT_TRUE(here.FirstInstall);
    EXPECT_EQ(up.Target, dir / "game\\mods");
    EXPECT_FALSE(up.FirstInstall);
    EXPECT_EQ(none.Target, "");
}

}  // namespace
}  // namespace qm::shell
