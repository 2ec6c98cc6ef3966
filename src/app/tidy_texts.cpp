/*
 * Words the Korean messages around deleting old backups: the question before it, the result after
 * it, or one line when nothing qualifies. Question and result both take their size from roomText,
 * so the two read alike.
 */
#include "app/tidy_texts.h"

#include <cstdio>

namespace qm::shell {

namespace {

// What the rule keeps, in the player's words, a short line each.
constexpr std::string_view kKeptRule =
    "남기는 백업:\n"
    "- 대상마다 가장 오래된 백업(이 모드가 오기 전 상태)\n"
    "- 최근 30일의 백업\n"
    "- 가장 최근 백업 20개\n"
    "- 진행 중인 작업에 필요한 백업";

}  // namespace

// Units step by 1024 though labelled KB, MB and GB: 6291456 bytes give 6.0MB. Kilobytes round up,
// so one byte shows as 1KB and only zero shows as 0KB.
std::string roomText(uint64_t bytes) {
    constexpr double kKiB = 1024.0, kMiB = kKiB * 1024.0, kGiB = kMiB * 1024.0;
    char buf[48];
    const double b = static_cast<double>(bytes);
    if (b >= kGiB) {
        std::snprintf(buf, sizeof buf, "약 %.2fGB", b / kGiB);
    } else if (b >= kMiB) {
        std::snprintf(buf, sizeof buf, "약 %.1fMB", b / kMiB);
    } else {
        // Whole kilobytes, never "0KB" for something there.
        const unsigned long long kib = (bytes + 1023) / 1024;
        std::snprintf(buf, sizeof buf, "약 %lluKB", kib);
    }
    return buf;
}

std::string tidyQuestion(size_t count, uint64_t bytes) {
    return "오래된 백업 " + std::to_string(count) + "개(" + roomText(bytes) + ")를 지울까요?\n\n" + std::string(kKeptRule) +
           "\n\n지운 백업으로는 다시 복구할 수 없습니다.";
}

// Repeats the 30 days and 20 backups of kKeptRule in its own words; change both together.
std::string nothingToTidyLine() {
    return "지울 오래된 백업이 없습니다. 대상마다 가장 오래된 백업, 최근 30일의 백업, 가장 최근 백업 20개는 남깁니다.";
}

std::string tidyDoneLine(size_t deleted, uint64_t bytes, size_t kept) {
    std::string line = "오래된 백업 " + std::to_string(deleted) + "개를 지웠습니다(" + roomText(bytes) + " 확보).";
    if (kept > 0) line += " 그사이 시작된 작업에 필요한 백업 " + std::to_string(kept) + "개는 남겼습니다.";
    return line;
}

}  // namespace qm::shell
