// The tidying's texts: the count and the room in the question, and lines
// that need no answer.
#include <gtest/gtest.h>

#include "app/tidy_texts.h"

namespace qm::shell {
namespace {

TEST(TidyTexts, TheRoomIsInTheUnitAPlayerReads) {
    EXPECT_EQ(roomText(0), "약 0KB");
    // One byte must not read as 0KB, which rounding to the nearest unit would give.
    EXPECT_EQ(roomText(1), "약 1KB");
    EXPECT_EQ(roomText(49152), "약 48KB");
    // 6316032 / 1048576 is about 6.02, so MB carries one decimal while GB below carries two.
    EXPECT_EQ(roomText(6316032), "약 6.0MB");
    EXPECT_EQ(roomText(1536ull * 1024 * 1024), "약 1.50GB");
}

TEST(TidyTexts, TheQuestionGivesTheCountAndTheRoom) {
    // The 30 days and 20 backups are fixed text here and in nothingToTidyLine, so a changed limit
    // must change both.
    EXPECT_EQ(tidyQuestion(6, 6316032),
              "오래된 백업 6개(약 6.0MB)를 지울까요?\n\n"
              "남기는 백업:\n- 대상마다 가장 오래된 백업(이 모드가 오기 전 상태)\n- 최근 30일의 백업\n"
              "- 가장 최근 백업 20개\n- 진행 중인 작업에 필요한 백업\n\n지운 백업으로는 다시 복구할 수 없습니다.");
}

TEST(TidyTexts, NothingToTidyAndTheResultAreLines) {
    EXPECT_EQ(nothingToTidyLine(),
              "지울 오래된 백업이 없습니다. 대상마다 가장 오래된 백업, 최근 30일의 백업, 가장 최근 백업 20개는 남깁니다.");
    EXPECT_EQ(tidyDoneLine(6, 6316032, 0), "오래된 백업 6개를 지웠습니다(약 6.0MB 확보).");
    // The last argument adds the second sentence; at 0, as above, it is left out.
    EXPECT_EQ(tidyDoneLine(5, 49152, 1),
              "오래된 백업 5개를 지웠습니다(약 48KB 확보). 그사이 시작된 작업에 필요한 백업 1개는 남겼습니다.");
}

}  // namespace
}  // namespace qm::shell
