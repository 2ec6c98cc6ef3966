#include "app/confirmations.h"

#include "base/text.h"

namespace qm::shell {

std::string optionSummary(const ShrineOptions& options) {
    int n = 0, b = 0;
    for (size_t i = 0; i < kShrineCount; ++i) {
        if (!options.Enabled[i]) continue;
        ++n;
        if (options.ShowBonus[i]) ++b;
    }
    return formatf("자막 ON %d/10, 상승 수치 ON %d/%d", n, b, n);
}

std::string installQuestion(std::string_view dataRoot, const ShrineOptions& options) {
    return formatf(
        "실제 수정 대상:\n%s\n\n%s\n\n현재 target을 기준으로 신단 오버레이의 이 모드 소유 항목만 스마트 병합합니다.\n"
        "쓰기 전에 전체 영향 파일을 백업합니다. 백업은 자동 삭제하지 않습니다.\n설치할까요?",
        dataRoot, optionSummary(options));
}

std::string removeQuestion(const RemovePlan& plan) {
    return formatf("제거 대상:\n%s\n\n이 모드의 항목만 빼고 다시 쓸 오버레이: %d개\n지울 파일: %d개\n"
                   "다른 모드나 사용자가 고쳐서 그대로 둘 파일: %d개\n\n"
                   "쓰기 전에 영향받는 파일을 모두 백업합니다. 백업은 자동 삭제하지 않습니다.\n제거할까요?",
                   plan.DataRoot, static_cast<int>(plan.Writes.size()),
                   static_cast<int>(plan.Removals.size() + plan.ModFolderRemovals.size()), static_cast<int>(plan.Kept.size()));
}

std::string restoreQuestion() {
    return "선택한 백업 상태로 되돌립니다.\n\n이 백업 이후 같은 파일에 적용한 다른 모드의 수정도 함께 되돌아갑니다.\n계속할까요?";
}

}  // namespace qm::shell
